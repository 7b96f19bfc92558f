// SPDX-License-Identifier: BSD-3-Clause
#include "window/intermagnetform.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QStyle>
#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/filter.h"
#include "settings/filterfile.h"
#include "settings/numbertext.h"
#include "settings/profilefile.h"
#include "settings/miniseedsettings.h"
#include "settings/stationsettings.h"
#include "window/miniseedfields.h"

namespace {

// 448 wide, and the miniSEED input's fields beside the header texts.
constexpr int ClientWidth = 680, ClientHeight = 493;
// Grid row height and default column width, in pixels.
constexpr int RowHeight = 24, ColumnWidth = 100;
constexpr int ValuePadding = 12; // room beside a value's text in its cell
constexpr int ButtonWidth = 80;
// Values of the grid's Tag property: NoCoefficients while the grid shows only its one empty row
// that stands for no filter, HoldsCoefficients while every row is a coefficient.
constexpr int NoCoefficients = -1, HoldsCoefficients = 0;
const char* const FilterFileTypes = "Filters (*.filter)";

// Settings texts are single-byte texts: one character a byte.
QString FromSetting(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToSetting(const QString& text)
{
    return text.toLatin1().toStdString();
}

QString CoefLabel(int index)
{
    // Row i is labelled C and its index: row 0 is C0, row 12 is C12.
    return QStringLiteral("C") + QString::number(index);
}

// Only whether the text parses counts; the number itself is dropped.
bool ReadsAsNumber(const QString& text)
{
    double ignored = 0;
    return TryTextToNumber(ToSetting(text), ignored);
}

// The value cells' editor: Tab and Shift+Tab end the edit, keeping what was typed,
// and move the focus on from the grid instead of to another cell.
class TCoefDelegate : public QStyledItemDelegate {
public:
    // leaveGrid is called with true for Tab and false for Shift+Tab, after the editor has closed.
    TCoefDelegate(QObject* parent, std::function<void(bool)> leaveGrid)
        : QStyledItemDelegate(parent), FLeaveGrid(std::move(leaveGrid))
    {
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                // Committing first keeps the typed text; closing with NoHint leaves the current
                // cell where it is instead of moving the edit to a neighbouring cell.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                FLeaveGrid(key == Qt::Key_Tab);
                // The key is consumed, so the default handling never gets it to move to another
                // cell.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void(bool)> FLeaveGrid;
};

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text)
{
    // Auto-default is off so that Enter presses only the button marked default (OK), not whichever
    // button last had the focus.
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

TIntermagnetForm::TIntermagnetForm(const QString& iniFileName, QWidget* parent)
    : QDialog(parent), FormStorage1(*this, "intermagnet", false)
{
    setObjectName(QStringLiteral("IntermagnetForm"));
    setWindowTitle(QStringLiteral("INTERMAGNET parameters"));
    // The controls are built before the size is fixed; the file dialogs and the settings file name
    // are set before FillGrid puts the grid into its empty state.
    BuildControls();
    setFixedSize(ClientWidth, ClientHeight);

    OpenDialog1 = {QStringLiteral("OpenDialog1"), {}, QLatin1String(FilterFileTypes), QStringLiteral("filter"), {}};
    SaveDialog1 = {QStringLiteral("SaveDialog1"), {}, QLatin1String(FilterFileTypes), QStringLiteral("filter"), {}};

    // FormCreate: the placement lives in the settings file.
    FormStorage1.SetIniFileName(iniFileName);
    // An empty list leaves one blank row tagged NoCoefficients, the state the grid keeps until
    // settings or a filter file fill it.
    FillGrid({});
}

void TIntermagnetForm::BuildControls()
{
    GroupBox1 = new QGroupBox(QStringLiteral("  Filter coefficients  "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // GroupBox1 must exist first, as the grid and the buttons are made its children; the grid then
    // takes the group's spare width.
    BuildCoefficientGrid();
    QVBoxLayout* buttons = BuildFilterButtons();
    auto* group1 = new QHBoxLayout(GroupBox1);
    group1->addWidget(CGrid, 1);
    group1->addLayout(buttons);

    QHBoxLayout* rate = BuildRateChoice();
    BuildFilterHint();
    BuildHeaderGroup();
    // MiniSeedFields must exist before OrderTabs, which reads its fields.
    MiniSeedFields = new TMiniSeedFields(this);

    auto* form = new QVBoxLayout(this);
    form->addWidget(GroupBox1, 1);
    form->addLayout(rate);
    form->addWidget(FilterHint);
    auto* groups = new QHBoxLayout;
    // The header group gets two parts of the row's width, the miniSEED fields one.
    groups->addWidget(GroupBox2, 2);
    groups->addWidget(MiniSeedFields, 1);
    form->addLayout(groups);

    // Tab order and connections come last, once every control they name exists.
    OrderTabs();
    ConnectControls();
}

void TIntermagnetForm::BuildCoefficientGrid()
{
    // One row and two columns: the label column and the value column.
    CGrid = new QTableWidget(1, 2, GroupBox1);
    CGrid->setObjectName(QStringLiteral("CGrid"));
    // The header row is where the operator widens a column.
    CGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("Value")});
    CGrid->verticalHeader()->hide();
    CGrid->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    // Interactive sections let the operator widen a column; the last section is not stretched, so
    // the value column's width is FitValueColumn's or the operator's.
    CGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    CGrid->horizontalHeader()->setStretchLastSection(false);
    CGrid->horizontalHeader()->setHighlightSections(false);
    // No elision: a value too long for its cell is clipped, and its tooltip shows it whole.
    CGrid->setTextElideMode(Qt::ElideNone);
    CGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    CGrid->verticalHeader()->setDefaultSectionSize(RowHeight);
    CGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    CGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    CGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any trigger opens an editor, so typing into a selected value cell starts editing it at once.
    CGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab leaves the grid for the next control, as it does from every other control.
    CGrid->setTabKeyNavigation(false);
    CGrid->setItemDelegate(new TCoefDelegate(CGrid, [this](bool forward) {
        // Focus returns to the grid first, so that focusNextPrevChild moves on from the grid's
        // place in the tab order rather than from the closed editor.
        CGrid->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        focusNextPrevChild(forward);
    }));
    // itemChanged fires on every text change, those made by code included, so GridItemChanged also
    // runs when FillGrid or the buttons set texts.
    connect(CGrid, &QTableWidget::itemChanged, this, &TIntermagnetForm::GridItemChanged);
}

// The buttons beside the grid, in a column; the layout is the caller's to place.
QVBoxLayout* TIntermagnetForm::BuildFilterButtons()
{
    OKBtn = MakeButton(GroupBox1, "OKBtn", QStringLiteral("OK"));
    // OK is the dialog's default button, the one Enter presses.
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(GroupBox1, "CancelBtn", QStringLiteral("Cancel"));
    AddCoefBtn = MakeButton(GroupBox1, "AddCoefBtn", QStringLiteral("+"));
    AddCoefBtn->setToolTip(QStringLiteral("Add coefficient"));
    DeleteCoefBtn = MakeButton(GroupBox1, "DeleteCoefBtn", QStringLiteral("-"));
    DeleteCoefBtn->setToolTip(QStringLiteral("Delete last coefficient"));
    // The + and - buttons are drawn bold in red, apart from the buttons with words.
    for (QPushButton* sign : {AddCoefBtn, DeleteCoefBtn}) {
        QFont font = sign->font();
        font.setBold(true);
        sign->setFont(font);
        QPalette palette = sign->palette();
        palette.setColor(QPalette::ButtonText, Qt::red);
        sign->setPalette(palette);
    }
    LoadFilterBtn = MakeButton(GroupBox1, "LoadFilterBtn", QStringLiteral("Load ..."));
    SaveFilterBtn = MakeButton(GroupBox1, "SaveFilterBtn", QStringLiteral("Save ..."));

    // Narrow buttons leave the grid room to show a long value whole.
    for (QPushButton* button : {OKBtn, CancelBtn, LoadFilterBtn, SaveFilterBtn})
        button->setFixedWidth(ButtonWidth);
    for (QPushButton* sign : {AddCoefBtn, DeleteCoefBtn})
        sign->setFixedWidth((ButtonWidth - 4) / 2);
    auto* signs = new QHBoxLayout;
    signs->setSpacing(4);
    signs->addWidget(AddCoefBtn);
    signs->addWidget(DeleteCoefBtn);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addLayout(signs);
    buttons->addWidget(LoadFilterBtn);
    buttons->addWidget(SaveFilterBtn);
    // The stretch keeps the buttons together at the top of the column.
    buttons->addStretch(1);
    return buttons;
}

// The choice of the output rate, with its label, in a row; the layout is the caller's to place.
QHBoxLayout* TIntermagnetForm::BuildRateChoice()
{
    auto* rateLabel = new QLabel(QStringLiteral("INTERMAGNET file format"), this);
    rateLabel->setObjectName(QStringLiteral("RateLabel"));
    MinuteOR5seconds = new QComboBox(this);
    MinuteOR5seconds->setObjectName(QStringLiteral("MinuteOR5seconds"));
    // Index 0 is the 1-minute rate and index 1 the 5-second rate; SamplingMode holds the same
    // index.
    MinuteOR5seconds->addItems({QStringLiteral("1 minute"), QStringLiteral("5 seconds")});
    auto* rate = new QHBoxLayout;
    rate->addWidget(rateLabel);
    rate->addWidget(MinuteOR5seconds);
    rate->addStretch(1);
    return rate;
}

// Shown only while the filter's length does not suit the rate (UpdateFilterHint).
void TIntermagnetForm::BuildFilterHint()
{
    FilterHint = new QLabel(this);
    FilterHint->setObjectName(QStringLiteral("FilterHint"));
    // Plain text, so no part of a hint is read as markup.
    FilterHint->setTextFormat(Qt::PlainText);
    FilterHint->setWordWrap(true);
    QPalette hintPalette = FilterHint->palette();
    hintPalette.setColor(QPalette::WindowText, QColor(160, 80, 0));
    FilterHint->setPalette(hintPalette);
    FilterHint->hide();
}

void TIntermagnetForm::BuildHeaderGroup()
{
    GroupBox2 = new QGroupBox(QStringLiteral("  IMFV1.22 format:  Header parameters  "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setToolTip(QStringLiteral("IMFV1.22 INTERMAGNET GIN DISSEMINATION FORMAT FOR MINUTE VALUES"));
    auto* rows = new QGridLayout(GroupBox2);
    BuildHeaderFields();
    AddHeaderRows(rows);
    // The description column takes the spare width; the short names and the fields keep their own.
    rows->setColumnStretch(0, 1);
}

// Each field holds no more than its header record has room for.
void TIntermagnetForm::BuildHeaderFields()
{
    auto makeEdit = [this](const char* name, int maxLength) {
        auto* edit = new QLineEdit(GroupBox2);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(maxLength);
        return edit;
    };
    IDC = makeEdit("IDC", static_cast<int>(IDCLength));
    COMP = new QComboBox(GroupBox2);
    COMP->setObjectName(QStringLiteral("COMP"));
    // Editable, so components other than the two listed may be typed; NoInsert keeps what is typed
    // out of the list.
    COMP->setEditable(true);
    COMP->setInsertPolicy(QComboBox::NoInsert);
    COMP->addItems({QStringLiteral("HDZF"), QStringLiteral("XYZF")});
    // The length limit is set on the box's line edit, where the typed text lives.
    COMP->lineEdit()->setMaxLength(static_cast<int>(COMPLength));
    GIN = makeEdit("GIN", static_cast<int>(GINLength));
    COLA = makeEdit("COLA", static_cast<int>(COLALength));
    LONG = makeEdit("LONG", static_cast<int>(LONGLength));
    DECBAS = makeEdit("DECBAS", static_cast<int>(DECBASLength));
}

// One row a field: what it is, its short name (with the access key) and the field.
void TIntermagnetForm::AddHeaderRows(QGridLayout* rows)
{
    struct TRow {
        const char* Name;
        const char* Text;
        const char* Short;
        QWidget* Field;
    };
    // Name makes the labels' object names, Text the description, Short the label whose & marks the
    // access key that jumps to Field through setBuddy.
    const TRow headerRows[] = {
        {"IDC", "IAGA observatory ID", "&IDC", IDC},
        {"COMP", "Order of components: HDZF or XYZF ", "&COMP", COMP},
        {"GIN", "GIN resonsible for processing the station", "&GIN", GIN},
        {"COLA", "Colatitutde of the observatory", "CO&LA", COLA},
        {"LONG", "East longitude of the observatory", "L&ONG", LONG},
        {"DECBAS", "Baseline declination value", "&DECBAS", DECBAS},
    };
    int row = 0;
    for (const TRow& r : headerRows) {
        auto* text = new QLabel(QLatin1String(r.Text), GroupBox2);
        text->setObjectName(QLatin1String(r.Name) + QStringLiteral("Text"));
        auto* shortLabel = new QLabel(QLatin1String(r.Short), GroupBox2);
        shortLabel->setObjectName(QLatin1String(r.Name) + QStringLiteral("Label"));
        shortLabel->setBuddy(r.Field);
        rows->addWidget(text, row, 0);
        rows->addWidget(shortLabel, row, 1);
        rows->addWidget(r.Field, row, 2);
        ++row;
    }
}

// Tab runs down the buttons, then the rate and the header fields, the grid last.
void TIntermagnetForm::OrderTabs()
{
    // Each control is chained to the next in the list; the miniSEED fields come between DECBAS and
    // the grid.
    const QList<QWidget*> tabOrder = {OKBtn, CancelBtn, AddCoefBtn, DeleteCoefBtn, LoadFilterBtn, SaveFilterBtn,
                                      MinuteOR5seconds, IDC, COMP, GIN, COLA, LONG, DECBAS,
                                      MiniSeedFields->Network, MiniSeedFields->Station, MiniSeedFields->Location,
                                      MiniSeedFields->Channels, MiniSeedFields->Scales, CGrid};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void TIntermagnetForm::ConnectControls()
{
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(AddCoefBtn, &QPushButton::clicked, this, &TIntermagnetForm::AddCoefBtnClick);
    connect(DeleteCoefBtn, &QPushButton::clicked, this, &TIntermagnetForm::DeleteCoefBtnClick);
    connect(LoadFilterBtn, &QPushButton::clicked, this, &TIntermagnetForm::LoadFilterBtnClick);
    connect(SaveFilterBtn, &QPushButton::clicked, this, &TIntermagnetForm::SaveFilterBtnClick);
    connect(MinuteOR5seconds, &QComboBox::currentIndexChanged, this, &TIntermagnetForm::UpdateFilterHint);
    connect(CGrid->model(), &QAbstractItemModel::rowsInserted, this, &TIntermagnetForm::UpdateFilterHint);
    connect(CGrid->model(), &QAbstractItemModel::rowsRemoved, this, &TIntermagnetForm::UpdateFilterHint);
}

QString FilterLengthHint(int coefficients, int periodSeconds)
{
    // A filter spans one second a coefficient; one much shorter or longer than the step between
    // the values it makes is likely meant for the other rate.
    if (coefficients <= 0 || (coefficients >= periodSeconds && coefficients <= 4 * periodSeconds))
        return {};
    const bool minute = periodSeconds == 60;
    // %1 appears twice and both places take the count; the comparison words are chosen only for a
    // count outside the range.
    return QStringLiteral("Hint: %1 coefficients span %1 s, %2 the %3 s between the values written "
                          "(INTERMAGNET's filter for %4 values has %5).")
        .arg(coefficients)
        .arg(coefficients < periodSeconds ? QStringLiteral("less than") : QStringLiteral("far more than"))
        .arg(periodSeconds)
        .arg(minute ? QStringLiteral("1-minute") : QStringLiteral("5-second"))
        .arg(minute ? 91 : 11);
}

void TIntermagnetForm::UpdateFilterHint()
{
    // The empty row of a grid without coefficients counts as zero, so it never raises a hint.
    const int coefficients = GridTag() == NoCoefficients ? 0 : CGrid->rowCount();
    // A rate box without a selection makes five-second values, as a run reads it.
    const QString hint = FilterLengthHint(coefficients, MinuteOR5seconds->currentIndex() == 0 ? 60 : 5);
    FilterHint->setText(hint);
    // The label takes room only while it holds a hint.
    FilterHint->setVisible(!hint.isEmpty());
}

int TIntermagnetForm::GridTag() const
{
    // The tag is a dynamic property on the grid; a grid without one reads as 0, that is
    // HoldsCoefficients.
    return CGrid->property("Tag").toInt();
}

void TIntermagnetForm::SetGridTag(int tag)
{
    CGrid->setProperty("Tag", tag);
    // Every change of the tag refreshes the hint, as the count the hint uses depends on the tag.
    UpdateFilterHint();
}

void TIntermagnetForm::SetRowCount(int rows)
{
    // The loop creates items only where a row has none, so texts already in the kept rows stay.
    CGrid->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        if (!CGrid->item(i, 0)) {
            auto* label = new QTableWidgetItem;
            // The label cell is enabled but neither selectable nor editable, and drawn in the
            // button colour so that it reads as a header.
            label->setFlags(Qt::ItemIsEnabled);
            label->setBackground(CGrid->palette().button());
            CGrid->setItem(i, 0, label);
        }
        if (!CGrid->item(i, 1))
            CGrid->setItem(i, 1, new QTableWidgetItem);
    }
}

void TIntermagnetForm::FillGrid(const QStringList& texts)
{
    // Emptying the grid first gives every row fresh items, so no old label or value is left over.
    CGrid->setRowCount(0);
    if (texts.isEmpty()) {
        SetRowCount(1);
        // An empty list still shows one editable row, with no label, tagged as holding nothing.
        SetGridTag(NoCoefficients);
        return;
    }
    SetRowCount(static_cast<int>(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        // Each setText fires GridItemChanged, which gives every value cell its tooltip.
        CGrid->item(i, 0)->setText(CoefLabel(i));
        CGrid->item(i, 1)->setText(texts[i]);
    }
    SetGridTag(HoldsCoefficients);
    // Fitting follows the texts, so the widest loaded value shows whole.
    FitValueColumn();
}

void TIntermagnetForm::FitValueColumn()
{
    // Wide enough for the longest value, never narrower than the default; the operator may widen it further.
    int widest = 0;
    const QFontMetrics metrics(CGrid->font());
    for (int i = 0; i < CGrid->rowCount(); ++i)
        if (const QTableWidgetItem* item = CGrid->item(i, 1))
            widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    // Example: a value 90 pixels wide, a focus margin of 1 on each side and the 12 of padding need
    // 104, which widens a column of the default 100.
    const int needed = widest + 2 * CGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, CGrid) +
                       ValuePadding;
    // Only ever widened here: a column the operator made wider, or a shorter value, keeps its
    // width.
    if (needed > CGrid->columnWidth(1))
        CGrid->setColumnWidth(1, needed);
}

void TIntermagnetForm::GridItemChanged(QTableWidgetItem* item)
{
    if (item->column() != 1)
        return;
    // The full text, also where the column is narrower than it.
    item->setToolTip(item->text());
    // A value typed into the empty row of a grid without coefficients makes it C0.
    if (GridTag() == NoCoefficients && !item->text().isEmpty()) {
        CGrid->item(item->row(), 0)->setText(CoefLabel(item->row()));
        SetGridTag(HoldsCoefficients);
    }
    FitValueColumn();
}

QStringList TIntermagnetForm::CoefficientTexts() const
{
    QStringList texts;
    // A grid without coefficients gives an empty list although it shows one row.
    if (GridTag() == NoCoefficients)
        return texts;
    for (int i = 0; i < CGrid->rowCount(); ++i)
        texts << (CGrid->item(i, 1) ? CGrid->item(i, 1)->text() : QString());
    return texts;
}

void TIntermagnetForm::CommitGridEdit()
{
    // A cell being typed into counts with what it shows, whether or not its editor has the focus.
    QWidget* editor = CGrid->indexWidget(CGrid->currentIndex());
    // Called before each action that reads or changes the grid, so a value still being typed is
    // neither lost nor left in a row being deleted.
    if (editor && CGrid->itemDelegate()) {
        emit CGrid->itemDelegate()->commitData(editor);
        emit CGrid->itemDelegate()->closeEditor(editor);
    }
}

void TIntermagnetForm::LoadFromSettings()
{
    IDC->setText(FromSetting(HeaderIDC));
    COMP->setEditText(FromSetting(HeaderCOMP));
    GIN->setText(FromSetting(HeaderGIN));
    COLA->setText(FromSetting(HeaderCOLA));
    LONG->setText(FromSetting(HeaderLONG));
    DECBAS->setText(FromSetting(HeaderDECBAS));
    // Any stored mode other than 0 or 1 gives index -1, a box with nothing selected.
    MinuteOR5seconds->setCurrentIndex(SamplingMode == 0 || SamplingMode == 1 ? SamplingMode : -1);
    MiniSeedFields->Load(MiniSeedSettings);

    QStringList texts;
    for (const std::string& text : FilterCoefTexts)
        texts << FromSetting(text);
    // Settings without coefficients give an empty list, and with it the grid's empty row.
    FillGrid(texts);
}

void TIntermagnetForm::TakeOver() const
{
    // The texts go back to single-byte settings, one character a byte.
    SetHeaderTexts(ToSetting(IDC->text()), ToSetting(COMP->currentText()), ToSetting(GIN->text()),
                   ToSetting(COLA->text()), ToSetting(LONG->text()), ToSetting(DECBAS->text()));
    // The index is stored as it stands, -1 included when nothing is selected.
    SamplingMode = MinuteOR5seconds->currentIndex();
    std::vector<std::string> texts;
    for (const QString& text : CoefficientTexts())
        texts.push_back(ToSetting(text));
    // The dialog closed only after CheckCoefficients, so every text reads as a number.
    SetFilterCoefficients(texts);
    // The miniSEED values are taken as the fields hold them; done refuses an accepted close while
    // Problem names one.
    SetMiniSeedSettings(MiniSeedFields->Values());
}

void TIntermagnetForm::AddCoefBtnClick()
{
    CommitGridEdit();
    // In the NoCoefficients state the empty row is reused as C0 instead of adding a second row.
    if (GridTag() != NoCoefficients)
        SetRowCount(CGrid->rowCount() + 1);
    const int last = CGrid->rowCount() - 1;
    CGrid->item(last, 0)->setText(CoefLabel(last));
    CGrid->item(last, 1)->setText(QString());
    SetGridTag(HoldsCoefficients);
    // The new empty value cell becomes current and is scrolled into view, ready for typing.
    CGrid->setCurrentCell(last, 1);
    CGrid->scrollToItem(CGrid->item(last, 1));
}

void TIntermagnetForm::DeleteCoefBtnClick()
{
    CommitGridEdit();
    // With only the empty row there is nothing to delete.
    if (GridTag() == NoCoefficients)
        return;
    const int last = CGrid->rowCount() - 1;
    CGrid->item(last, 0)->setText(QString());
    CGrid->item(last, 1)->setText(QString());
    // The last coefficient is not removed but cleared back into the empty row, so the grid never
    // has zero rows.
    if (last == 0)
        SetGridTag(NoCoefficients);
    else
        CGrid->setRowCount(last);
}

bool TIntermagnetForm::CheckCoefficients()
{
    CommitGridEdit();
    // A grid without coefficients passes: there is nothing to check.
    if (GridTag() == NoCoefficients)
        return true;
    for (int i = 0; i < CGrid->rowCount(); ++i) {
        // Rows are checked in order, and only the first one that does not read as a number is
        // reported.
        if (!ReadsAsNumber(CGrid->item(i, 1) ? CGrid->item(i, 1)->text() : QString())) {
            // The operator sees the row the message names.
            CGrid->setCurrentCell(i, 1);
            CGrid->scrollToItem(CGrid->item(i, 1));
            MessageDlg(QStringLiteral("Invalid filter coefficient C") + QString::number(i), TMessageKind::Error,
                       TMessageButtons::Ok);
            return false;
        }
    }
    return true;
}

void TIntermagnetForm::LoadFilterBtnClick()
{
    // Cancelling the file dialog changes nothing.
    if (!Dialogs().ExecuteOpen(OpenDialog1))
        return;
    const QString fileName = OpenDialog1.FileName;
    std::vector<std::string> loaded;
    try {
        loaded = LoadFilterTexts(fileName.toStdString());
    } catch (const EIniFileError& e) {
        // The grid stays as it was: nothing of a bad file is taken.
        MessageDlg(QString::fromStdString(e.WindowMessage()), TMessageKind::Error, TMessageButtons::Ok);
        return;
    } catch (const std::exception& e) {
        // Any other failure shows its own text and also leaves the grid as it was.
        MessageDlg(QString::fromStdString(e.what()), TMessageKind::Error, TMessageButtons::Ok);
        return;
    }
    QStringList texts;
    for (const std::string& text : loaded)
        texts << FromSetting(text);
    // A file without coefficients leaves the grid in its state without coefficients.
    FillGrid(texts);
}

void TIntermagnetForm::SaveFilterBtnClick()
{
    // A grid without coefficients has nothing to save, so no dialog opens.
    if (GridTag() == NoCoefficients)
        return;
    if (!Dialogs().ExecuteSave(SaveDialog1))
        return;
    // The coefficients are checked after the name is chosen; one that does not read as a number
    // stops the save and is made current in the grid.
    if (!CheckCoefficients())
        return;
    std::vector<std::string> texts;
    for (const QString& text : CoefficientTexts())
        texts.push_back(ToSetting(text));
    try {
        SaveFilterTexts(SaveDialog1.FileName.toStdString(), texts);
    } catch (const std::exception&) {
        // Any failure of the write gets this one general message.
        MessageDlg(QStringLiteral("Could not save filter"), TMessageKind::Error, TMessageButtons::Ok);
    }
}

void TIntermagnetForm::FormCloseQuery(bool& canClose)
{
    // Closing is refused while a coefficient does not read as a number, whether the dialog is
    // accepted or rejected.
    canClose = CheckCoefficients();
}

void TIntermagnetForm::done(int result)
{
    // OK, Cancel and closing the window all end here; the coefficients are checked on each, the
    // miniSEED fields only on an accepted close.
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose)
        return;
    if (const QString problem = MiniSeedFields->Problem(); result == Accepted && !problem.isEmpty()) {
        MessageDlg(problem, TMessageKind::Error, TMessageButtons::Ok);
        return;
    }
    // The placement is written only when a settings file was named, on each close that passes the
    // checks.
    if (!FormStorage1.IniFileName().isEmpty()) {
        TProfileFile ini(FormStorage1.IniFileName().toStdString());
        FormStorage1.SavePlacement(ini);
        ini.UpdateFile();
    }
    QDialog::done(result);
}

void TIntermagnetForm::showEvent(QShowEvent* event)
{
    // Only a show the program asks for restores the placement, not a spontaneous one from the
    // window system; the settings file is read afresh each time.
    if (!event->spontaneous() && !FormStorage1.IniFileName().isEmpty()) {
        // The placement is a convenience: a settings file that cannot be read leaves the window where it is.
        try {
            const TProfileFile ini(FormStorage1.IniFileName().toStdString());
            FormStorage1.RestorePlacement(ini);
        } catch (const std::exception&) {
        }
    }
    QDialog::showEvent(event);
}
