// SPDX-License-Identifier: BSD-3-Clause
// The text panes: lines split as an editor shows them, editing by keys, the
// clipboard, the read-only output pane, a selection in a long text, and the gauge.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QTest>
#include <cmath>

#include "qttestmain.h"
#include "window/gauge.h"
#include "window/linetext.h"
#include "window/textpane.h"

namespace {

// The pane's viewport as drawn at ratio device pixels a pixel.
QImage Drawn(TTextPane& pane, qreal ratio)
{
    // The image is sized in device pixels, the viewport size times the ratio rounded by toSize,
    // and is tagged with that ratio so render draws at that scale; a 400 by 300 viewport at 1.5
    // gives a 600 by 450 image. Filling it white first means any pixel that render leaves
    // untouched reads as background, not as ink.
    QImage image((QSizeF(pane.viewport()->size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    pane.viewport()->render(&image);
    return image;
}

// The columns, in the pane's pixels, where the first line's rows hold a pixel that
// matches: [Left, Right); Found is false when none does.
struct TColumns {
    // Found stays false and Left and Right stay 0 when no column matched, so callers must check
    // Found before using the bounds.
    bool Found = false;
    double Left = 0, Right = 0;
};
// Scans the image column by column and, in each column, the device rows covered by the first
// line's caret rectangle. A column counts as soon as one pixel in it matches, and then the row
// loop breaks. Left comes from the first matching column only, while Right moves with every later
// one, so gaps between matches fall inside the range. Device columns are divided by the ratio to
// give pane pixels: at ratio 2, matching columns 20 to 29 give Left 10 and Right 15.
template <class TMatch>
TColumns ColumnsOf(const QImage& image, const TTextPane& pane, TMatch matches)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect line = pane.CursorRect({0, 0});
    TColumns columns;
    // The caret rectangle is in pane pixels; multiplying by the ratio and truncating maps its top
    // and bottom to device rows, and the loop below clamps them to the image.
    const int top = static_cast<int>(line.top() * ratio), bottom = static_cast<int>(line.bottom() * ratio);
    for (int x = 0; x < image.width(); ++x)
        for (int y = std::max(0, top); y <= bottom && y < image.height(); ++y)
            if (matches(QColor(image.pixel(x, y)))) {
                if (!columns.Found)
                    columns.Left = x / ratio;
                columns.Found = true;
                columns.Right = (x + 1) / ratio;
                break;
            }
    return columns;
}

// A pixel counts as ink only when its gray level is below 110 of 255, so light antialiased edges
// are left out and the measured ink keeps to the glyph's dark core.
bool IsInk(const QColor& colour)
{
    return qGray(colour.rgb()) < 110;
}

// Matches a strong blue with little red or green, the pure blue highlight that the drawn-text test
// sets, and neither the black text nor the white drawn on the highlight.
bool IsHighlight(const QColor& colour)
{
    return colour.blue() > 200 && colour.red() < 60 && colour.green() < 60;
}

// Gathers every line through Line so a TLineText can be compared as a whole with QCOMPARE against
// an expected QStringList.
QStringList Lines(const TLineText& text)
{
    QStringList lines;
    for (int i = 0; i < text.LineCount(); ++i)
        lines << text.Line(i);
    return lines;
}

} // namespace

// QTest::addColumn and QFETCH can hold TTextPos in data rows only once it is registered as a
// meta-type.
Q_DECLARE_METATYPE(TTextPos)

class TextPaneTest : public QObject {
    Q_OBJECT

private slots:
    // CR LF, a lone LF and a lone CR each end a line, and a break at the very end leaves one more
    // empty line, so "a\nb\n" gives three lines. LF followed by CR counts as two breaks, and bytes
    // above 127 read as Latin-1 characters.
    void linesSplitAtEveryBreak_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // Even no bytes at all are expected to hold one empty line, not zero lines.
        QTest::newRow("empty") << QByteArray() << QStringList{""};
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("LF, final break") << QByteArray("a\nb\n") << QStringList{"a", "b", ""};
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b", ""};
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QStringList{"", "", ""};
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        QTest::newRow("high bytes") << QByteArray("caf\xe9\n\xb5T") << QStringList{QString::fromLatin1("caf\xe9"),
                                                                                     QString::fromLatin1("\xb5T")};
    }
    void linesSplitAtEveryBreak()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        TLineText whole;
        whole.Assign(bytes.toStdString());
        QCOMPARE(Lines(whole), lines);
        // In steps of one byte, as a large file loads, the same lines.
        TLineText stepped;
        // The stepped load scans one byte per ScanSome call and counts every call that reports it
        // is not yet done; it must end with the same lines as the whole load, and for the empty
        // row the first call must already report done.
        stepped.BeginAssign(bytes.toStdString());
        int steps = 0;
        while (!stepped.ScanSome(1))
            ++steps;
        QCOMPARE(Lines(stepped), lines);
        // The count of unfinished calls may not exceed the byte count, which bounds the loop
        // above.
        QVERIFY(steps <= bytes.size());
        // Once the scan is done the fraction must be exactly 1.0, also for the empty row with no
        // bytes.
        QCOMPARE(stepped.ScanFraction(), 1.0);
        std::string latin1;
        whole.AppendLatin1(0, latin1);
        QCOMPARE(QString::fromLatin1(latin1.data(), qsizetype(latin1.size())), lines.first());
    }

    void replacedLinesAndCharactersBeyondLatin1()
    {
        TLineText text;
        text.Assign("one\ntwo\nthree\n");
        int line = -1, pos = -1;
        QVERIFY(!text.FindNonLatin1(line, pos));
        // Replaces the one line at index 1, "two", with three lines, so the text grows from four
        // lines to six.
        text.ReplaceLines(1, 1, {QStringLiteral("2"), QString::fromUtf8("tw\u20ac"), QStringLiteral("x")});
        QCOMPARE(Lines(text), (QStringList{"one", "2", QString::fromUtf8("tw\u20ac"), "x", "three", ""}));
        QVERIFY(text.FindNonLatin1(line, pos));
        QCOMPARE(line, 2);
        QCOMPARE(pos, 2);
        std::string latin1;
        text.AppendLatin1(2, latin1);
        // A character with no Latin-1 form is written as '?'.
        QCOMPARE(latin1, std::string("tw?"));
        // Replacing every line with none leaves one empty line, as an empty load does.
        text.ReplaceLines(0, text.LineCount(), {});
        QCOMPARE(Lines(text), QStringList{""});
        QVERIFY(!text.FindNonLatin1(line, pos));
    }

    // Every line's length and break as loaded; appended lines after a text whose bytes end
    // without a break, or with an empty last line, leave the lines before as they were.
    void lineBreaksAndAppendsKeepEveryLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("breaks");
        // One expected break per line; the empty line after a final break reports that same break.
        QTest::newRow("CR LF") << QByteArray("ab\r\nc\r\n") << QStringList{"ab", "c", ""}
                               << QStringList{"\r\n", "\r\n", "\r\n"};
        QTest::newRow("LF, no final break") << QByteArray("ab\nc") << QStringList{"ab", "c"}
                                            << QStringList{"\n", "\n"};
        QTest::newRow("mixed, lone CR") << QByteArray("a\rb\r\nc\nd\r") << QStringList{"a", "b", "c", "d", ""}
                                        << QStringList{"\r", "\r\n", "\n", "\r", "\r"};
        // With no break in the bytes, the line reports CR LF.
        QTest::newRow("no break at all") << QByteArray("abc") << QStringList{"abc"} << QStringList{"\r\n"};
        // The explicit length of 5 keeps the NUL byte, and the line keeps it as a character, so
        // its length is 3.
        QTest::newRow("NUL inside") << QByteArray("a\0b\nc", 5) << QStringList{QString::fromLatin1("a\0b", 3), "c"}
                                    << QStringList{"\n", "\n"};
    }
    void lineBreaksAndAppendsKeepEveryLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, breaks);
        TLineText text;
        text.Assign(bytes.toStdString());
        QCOMPARE(Lines(text), lines);
        for (int i = 0; i < text.LineCount(); ++i) {
            // LineLength must agree with the size of the line's text for every line, the NUL row
            // included.
            QCOMPARE(text.LineLength(i), int(lines[i].size()));
            QCOMPARE(QString::fromLatin1(text.LineBreak(i).data(), qsizetype(text.LineBreak(i).size())), breaks[i]);
        }
        text.AppendLine(QStringLiteral("appended"));
        text.AppendLine(QString());
        // A line beyond Latin-1 and an empty line must each still be appended as one line, and the
        // loaded lines before them must keep their text.
        text.AppendLine(QString::fromUtf8("\u20ac"));
        text.AppendLine(QStringLiteral("last"));
        QCOMPARE(Lines(text), (lines + QStringList{"appended", "", QString::fromUtf8("\u20ac"), "last"}));
        for (int i = 0; i < text.LineCount(); ++i)
            QCOMPARE(text.LineLength(i), int(Lines(text)[i].size()));
        // A changed line takes the text's first break.
        text.ReplaceLines(0, 1, {QStringLiteral("x")});
        // In every row the first and last expected breaks are equal, so breaks.last() here is also
        // the text's first break.
        QCOMPARE(QString::fromLatin1(text.LineBreak(0).data(), qsizetype(text.LineBreak(0).size())), breaks.last());
    }

    void anEmptyTextTakesItsFirstAppendedLine()
    {
        TLineText text;
        text.AppendLine(QStringLiteral("first"));
        text.AppendLine(QStringLiteral("second"));
        QCOMPARE(Lines(text), (QStringList{"first", "second"}));
        text.ReplaceLines(0, 2, {});
        QCOMPARE(Lines(text), QStringList{""});
        text.AppendLine(QStringLiteral("again"));
        QCOMPARE(Lines(text), QStringList{"again"});
    }

    void keysEditTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TTextPos>("anchor");
        QTest::addColumn<TTextPos>("cursor");
        QTest::addColumn<QString>("keys"); // B Backspace, D Delete, R Return, T Tab, U Up, N Down, other: typed
        QTest::addColumn<QString>("result");
        QTest::addColumn<TTextPos>("after");
        // TTextPos is the line, then the position in it: {1, 0} is the start of the second line,
        // so Backspace there joins it to the first and leaves the caret after "ab" at {0, 2}.
        QTest::newRow("backspace joins lines") << "ab\ncd" << TTextPos{1, 0} << TTextPos{1, 0} << "B" << "abcd"
                                               << TTextPos{0, 2};
        QTest::newRow("delete joins lines") << "ab\ncd" << TTextPos{0, 2} << TTextPos{0, 2} << "D" << "abcd"
                                            << TTextPos{0, 2};
        QTest::newRow("return splits") << "abcd" << TTextPos{0, 2} << TTextPos{0, 2} << "R" << "ab\ncd"
                                       << TTextPos{1, 0};
        // The anchor at {0, 1} and cursor at {0, 3} select "bc"; typing X replaces it and leaves
        // the caret after X at {0, 2}.
        QTest::newRow("typing replaces the selection") << "abcd" << TTextPos{0, 1} << TTextPos{0, 3} << "X"
                                                       << "aXd" << TTextPos{0, 2};
        // The anchor lies after the cursor, so the selection runs backward from {2, 1} to {0, 1};
        // Delete removes "b\ncd\ne" and leaves "af".
        QTest::newRow("a selection over lines goes") << "ab\ncd\nef" << TTextPos{2, 1} << TTextPos{0, 1} << "D"
                                                     << "af" << TTextPos{0, 1};
        QTest::newRow("tab types a tab") << "ab" << TTextPos{0, 1} << TTextPos{0, 1} << "T" << "a\tb"
                                         << TTextPos{0, 2};
        // From column 3, Down reaches "x", which only has column 1, and a second Down returns to
        // column 3 on "abcdef"; typing ! there puts the caret at {2, 4}.
        QTest::newRow("down keeps its column past a short line")
            << "abc\nx\nabcdef" << TTextPos{0, 3} << TTextPos{0, 3} << "NN!" << "abc\nx\nabc!def" << TTextPos{2, 4};
        QTest::newRow("up from the first line stays") << "abc" << TTextPos{0, 2} << TTextPos{0, 2} << "U!"
                                                      << "ab!c" << TTextPos{0, 3};
    }
    void keysEditTheText()
    {
        QFETCH(QString, text);
        QFETCH(TTextPos, anchor);
        QFETCH(TTextPos, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, result);
        QFETCH(TTextPos, after);
        TTextPane pane;
        pane.resize(300, 200);
        pane.SetPlainText(text);
        int changes = 0;
        // Connected after SetPlainText so the initial text does not count; every row must cause at
        // least one TextChanged.
        connect(&pane, &TTextPane::TextChanged, [&] { ++changes; });
        // SetCursor with only a position puts both ends there; the call with true then moves only
        // the cursor and keeps the anchor, which makes the selection.
        pane.SetCursor(anchor);
        pane.SetCursor(cursor, true);
        for (const QChar key : keys) {
            switch (key.unicode()) {
            case 'B': QTest::keyClick(&pane, Qt::Key_Backspace); break;
            case 'D': QTest::keyClick(&pane, Qt::Key_Delete); break;
            case 'R': QTest::keyClick(&pane, Qt::Key_Return); break;
            case 'T': QTest::keyClick(&pane, Qt::Key_Tab); break;
            case 'U': QTest::keyClick(&pane, Qt::Key_Up); break;
            case 'N': QTest::keyClick(&pane, Qt::Key_Down); break;
            // Any other character in the keys column is typed as itself.
            default: QTest::keyClicks(&pane, QString(key)); break;
            }
        }
        QCOMPARE(pane.PlainText(), result);
        QCOMPARE(pane.Cursor(), after);
        QVERIFY(changes > 0);
    }

    // The selection from {0, 1} to {1, 1} is "b\nc"; Ctrl+X puts it on the application clipboard
    // and removes it, leaving "ad" with the caret between a and d. Each Ctrl+V then inserts "b\nc"
    // at the caret: "a" + "b\nc" + "b\nc" + "d" is "ab\ncb\ncd", and the caret after the second
    // paste sits at {2, 1}.
    void clipboardCutAndPaste()
    {
        TTextPane pane;
        pane.SetPlainText(QStringLiteral("ab\ncd"));
        pane.SetCursor({0, 1});
        pane.SetCursor({1, 1}, true);
        QTest::keyClick(&pane, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("b\nc"));
        QCOMPARE(pane.PlainText(), QStringLiteral("ad"));
        QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(pane.PlainText(), QStringLiteral("ab\ncb\ncd"));
        QCOMPARE(pane.Cursor(), (TTextPos{2, 1}));
    }

    void readOnlyPaneOnlyTakesAppendedLines()
    {
        TTextPane pane;
        // Read-only is set before any line exists; AppendLine must still add lines, while every
        // key edit, typing, paste and cut below must leave the text as it is.
        pane.SetReadOnly(true);
        pane.AppendLine(QStringLiteral("first"));
        pane.AppendLine(QString::fromUtf8("/tmp/\u00e9t\u00e9 \u20ac"));
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        // The caret sits inside "first", so each key below would change the text if it were taken.
        pane.SetCursor({0, 2});
        for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
            QTest::keyClick(&pane, key);
        QTest::keyClicks(&pane, QStringLiteral("typed"));
        QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(pane.PlainText(), QString::fromUtf8("first\n/tmp/\u00e9t\u00e9 \u20ac"));
        // Reading and copying still work.
        QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+A then Ctrl+C copies every line, joined as PlainText joins them.
        QCOMPARE(QApplication::clipboard()->text(), pane.PlainText());
    }

    void aLineDeepInALongTextIsSelectedInView()
    {
        std::string bytes;
        // 200000 lines, each ending in CR LF, so the final break leaves an empty line and the text
        // holds 200001 lines.
        for (int i = 0; i < 200000; ++i)
            bytes += "line " + std::to_string(i) + "\r\n";
        TLineText text;
        text.Assign(std::move(bytes));
        TTextPane pane;
        pane.resize(400, 300);
        pane.show();
        // Waiting until the window is exposed lets IsLineVisible answer for a laid-out viewport.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.SetText(std::move(text));
        QCOMPARE(pane.LineCount(), 200001);
        QVERIFY(pane.IsLineVisible(0));
        pane.SelectLine(150000);
        QCOMPARE(pane.SelectedText(), QStringLiteral("line 150000"));
        QVERIFY(pane.IsLineVisible(150000));
        QVERIFY(!pane.IsLineVisible(0));
        // Ctrl+End goes to the last, empty line, 200000, at position 0.
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane.Cursor(), (TTextPos{200000, 0}));
        QVERIFY(pane.IsLineVisible(200000));
    }

    // The caret, a selection and a click go by the glyphs as they are drawn, at every
    // font and scale: each glyph's ink lies between the caret before it and the caret
    // after it, Shift+Right highlights the glyph that it selects, and a click on a glyph
    // puts the caret on one of its sides.
    void caretSelectionAndClicksFollowTheDrawnText_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<qreal>("ratio");
        // The rows vary the family, the pixel size, bold, and the device pixel ratio, a fractional
        // 1.5 included.
        QTest::newRow("Courier New 17 bold") << QStringLiteral("Courier New") << 17 << true << 1.0;
        QTest::newRow("Courier New 17 bold, scale 2") << QStringLiteral("Courier New") << 17 << true << 2.0;
        QTest::newRow("DejaVu Sans Mono 13") << QStringLiteral("DejaVu Sans Mono") << 13 << false << 1.0;
        QTest::newRow("DejaVu Sans Mono 23 bold, scale 1.5")
            << QStringLiteral("DejaVu Sans Mono") << 23 << true << 1.5;
        QTest::newRow("monospace 11, scale 2") << QStringLiteral("monospace") << 11 << false << 2.0;
    }
    void caretSelectionAndClicksFollowTheDrawnText()
    {
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFETCH(qreal, ratio);
        // The line mixes digits, spaces, signs, punctuation and letters of very different drawn
        // widths, such as W, i, M, l and |, and both 0 and O.
        const QString line = QStringLiteral("2024 03 15 00 00 00 17312.87 -411.93 46479.97 #WiMl|0O.,:");
        TTextPane pane;
        QFont font(family);
        // The TypeWriter hint lets Qt fall back to a fixed-pitch font when the named family is not
        // installed.
        font.setStyleHint(QFont::TypeWriter);
        font.setPixelSize(pixels);
        font.setBold(bold);
        pane.setFont(font);
        QPalette palette = pane.palette();
        // White base, black text, a pure blue highlight and white highlighted text are set in both
        // the active and the inactive groups, so IsInk and IsHighlight see the same colours
        // whether or not the pane has focus.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Base, Qt::white);
            palette.setColor(group, QPalette::Text, Qt::black);
            palette.setColor(group, QPalette::Highlight, Qt::blue);
            palette.setColor(group, QPalette::HighlightedText, Qt::white);
        }
        pane.setPalette(palette);
        // Wide enough for the whole line at the pixel size per character plus a margin, so it
        // stays on one row without scrolling.
        pane.resize(line.size() * pixels + 100, 6 * pixels);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        int glyphs = 0;
        for (int k = 0; k < line.size(); ++k) {
            if (line[k] == QLatin1Char(' '))
                continue;
            // Glyph k alone, where the whole line draws it (without the caret).
            pane.clearFocus();
            pane.SetPlainText(QString(k, QLatin1Char(' ')) + line[k]);
            const TColumns ink = ColumnsOf(Drawn(pane, ratio), pane, IsInk);
            pane.setFocus();
            QVERIFY2(ink.Found, qPrintable(QStringLiteral("no ink for %1").arg(line[k])));
            ++glyphs;

            pane.SetPlainText(line);
            // The carets before and after glyph k, in pane pixels; the glyph's ink must lie
            // between them with one pixel to spare on each side for antialiasing and rounding at
            // fractional scales.
            const int before = pane.CursorRect({0, k}).x(), after = pane.CursorRect({0, k + 1}).x();
            const QString where = QStringLiteral("'%1' at %2: ink %3 to %4, caret %5 and %6")
                                      .arg(line[k])
                                      .arg(k)
                                      .arg(ink.Left)
                                      .arg(ink.Right)
                                      .arg(before)
                                      .arg(after);
            QVERIFY2(ink.Left >= before - 1 && ink.Right <= after + 1, qPrintable(where));

            pane.SetCursor({0, k});
            // Shift+Right from {0, k} must select exactly the one character at k.
            QTest::keyClick(&pane, Qt::Key_Right, Qt::ShiftModifier);
            QCOMPARE(pane.SelectedText(), QString(line[k]));
            const TColumns selected = ColumnsOf(Drawn(pane, ratio), pane, IsHighlight);
            // The highlight must cover the glyph's ink, within a pixel, and its edges must lie
            // within a pixel of the two carets, so the drawn selection and the caret positions
            // agree.
            QVERIFY2(selected.Found && selected.Left <= ink.Left + 1 && selected.Right >= ink.Right - 1,
                     qPrintable(where + QStringLiteral(", highlight %1 to %2").arg(selected.Left).arg(selected.Right)));
            QVERIFY2(std::abs(selected.Left - before) <= 1 && std::abs(selected.Right - after) <= 1,
                     qPrintable(where + QStringLiteral(", highlight %1 to %2").arg(selected.Left).arg(selected.Right)));

            // Clicks at the middle of the ink, truncated to a whole pixel, at the vertical centre
            // of the first line; either side of the glyph is accepted, since the middle may fall
            // nearer either caret.
            const QPoint middle(static_cast<int>((ink.Left + ink.Right) / 2), pane.CursorRect({0, 0}).center().y());
            QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, middle);
            QVERIFY2(pane.Cursor() == (TTextPos{0, k}) || pane.Cursor() == (TTextPos{0, k + 1}),
                     qPrintable(where + QStringLiteral(", a click at %1 put the caret at %2")
                                            .arg(middle.x())
                                            .arg(pane.Cursor().Pos)));
        }
        // Spaces were skipped as they draw no ink; this checks that every other character was
        // measured.
        QCOMPARE(glyphs, static_cast<int>(line.size() - line.count(QLatin1Char(' '))));
    }

    // Each edit undoes on its own (a run of typed characters as one), with the caret and the
    // selection it had before; redo puts them back; a new edit forgets what was undone.
    void undoAndRedoEachEdit()
    {
        TTextPane pane;
        pane.resize(300, 200);
        pane.SetPlainText(QStringLiteral("one\ntwo"));
        QVERIFY(!pane.CanUndo());
        QStringList texts{pane.PlainText()};
        pane.SetCursor({0, 3});
        // The two characters typed in a row make one edit, undone together.
        QTest::keyClicks(&pane, QStringLiteral("!!"));
        texts << pane.PlainText();
        QTest::keyClick(&pane, Qt::Key_Return);
        texts << pane.PlainText();
        // The clipboard's CR LF must paste as a single break: after Return left the caret at {1,
        // 0}, the text becomes "one!!\nx\ny\ntwo".
        QApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
        QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
        texts << pane.PlainText();
        pane.SetCursor({2, 0});
        // Selects "y\nt" from {2, 0} to {3, 1}; typing Z replaces it and leaves "one!!\nx\nZwo",
        // and Backspace then removes the Z.
        pane.SetCursor({3, 1}, true);
        QTest::keyClicks(&pane, QStringLiteral("Z"));
        texts << pane.PlainText();
        QTest::keyClick(&pane, Qt::Key_Backspace);
        texts << pane.PlainText();
        QCOMPARE(texts, (QStringList{"one\ntwo", "one!!\ntwo", "one!!\n\ntwo", "one!!\nx\ny\ntwo", "one!!\nx\nZwo",
                                     "one!!\nx\nwo"}));
        // Back edit by edit: the text, and the selection that typing Z replaced.
        for (qsizetype i = texts.size() - 2; i >= 0; --i) {
            QVERIFY(pane.CanUndo());
            QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(pane.PlainText(), texts[i]);
            if (i == 3)
                QCOMPARE(pane.SelectedText(), QStringLiteral("y\nt"));
        }
        QVERIFY(!pane.CanUndo());
        // After every edit is undone the caret is back at {0, 3}, where it was before "!!" was
        // typed.
        QCOMPARE(pane.Cursor(), (TTextPos{0, 3}));
        for (qsizetype i = 1; i < texts.size(); ++i) {
            // Ctrl+Shift+Z redoes one edit at a time, in order, up to the last text.
            QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(pane.PlainText(), texts[i]);
        }
        QVERIFY(!pane.CanRedo());
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(pane.CanRedo());
        // After two undos, the typed q is a new edit, and both undone edits leave the redo list.
        QTest::keyClicks(&pane, QStringLiteral("q"));
        QVERIFY(!pane.CanRedo());
        // A read-only pane takes no undo.
        pane.SetReadOnly(true);
        const QString now = pane.PlainText();
        // The q edit is still on the undo list, yet Ctrl+Z must leave the text unchanged.
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pane.PlainText(), now);
    }

    // The text as set (or saved) is clean: an edit leaves it, its undo comes back to it; an edit
    // too large to keep cannot be undone, and the text can no longer come back clean.
    void undoComesBackToTheCleanText()
    {
        TTextPane pane;
        pane.SetPlainText(QStringLiteral("abc"));
        QVERIFY(pane.IsClean());
        pane.SetCursor({0, 3});
        QTest::keyClicks(&pane, QStringLiteral("d"));
        QVERIFY(!pane.IsClean());
        pane.Undo();
        QVERIFY(pane.IsClean());
        pane.Redo();
        // Redo brought back "abcd", and SetClean makes that the clean text, so "abc" is no longer
        // clean.
        pane.SetClean(); // saved
        pane.Undo();
        QVERIFY(!pane.IsClean());
        pane.Redo();
        QVERIFY(pane.IsClean());
        pane.Undo();
        // Undo returned to "abc"; typing x there drops "abcd" from the redo list, so no text the
        // pane can reach is clean any more, "abc" included.
        QTest::keyClicks(&pane, QStringLiteral("x")); // the saved text is gone from the redo list
        QVERIFY(!pane.IsClean());
        pane.Undo();
        QVERIFY(!pane.IsClean());

        // Setting the text makes it clean again, with an empty undo list.
        pane.SetPlainText(QStringLiteral("abc"));
        pane.SetCursor({0, 3});
        // One character more than UndoChars is too large an edit to keep: it leaves nothing to
        // undo and the text not clean.
        pane.InsertText(QString(TTextPane::UndoChars + 1, QLatin1Char('x')));
        QVERIFY(!pane.CanUndo());
        QVERIFY(!pane.IsClean());
    }

    // Ctrl+Tab and Ctrl+Shift+Tab move the keys out of the pane, where Tab types a tab.
    void ctrlTabMovesTheFocusOut()
    {
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* pane = new TTextPane(&window);
        auto* after = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(pane);
        layout->addWidget(after);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Making the window active lets the focus changes below take effect; QTRY_VERIFY waits for
        // focus events that may arrive later.
        QApplication::setActiveWindow(&window);
        pane->SetPlainText(QStringLiteral("ab"));
        pane->setFocus();
        QTRY_VERIFY(pane->hasFocus());
        // Ctrl+Tab moves the focus on in the window's focus chain, which follows the order the
        // widgets were created in, so it reaches the line edit after the pane.
        QTest::keyClick(pane, Qt::Key_Tab, Qt::ControlModifier);
        QTRY_VERIFY(after->hasFocus());
        pane->setFocus();
        QTRY_VERIFY(pane->hasFocus());
        QTest::keyClick(pane, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(before->hasFocus());
        // Neither Ctrl+Tab nor Ctrl+Shift+Tab may type a tab into the text.
        QCOMPARE(pane->PlainText(), QStringLiteral("ab"));
    }

    // The panes' zero is marked apart from the letter O: ink in the middle of 0, none in O's.
    void thePaneFontMarksItsZero()
    {
        // Draws the character alone, centred in a white image, finds the bounding box of its dark
        // pixels with the same gray limit of 110 as IsInk, and counts dark pixels in a box around
        // its centre whose half-sides are a tenth of the glyph's width and height. For a glyph 40
        // pixels wide and 50 tall that box is 9 by 11 pixels.
        const auto middleInk = [](QChar c) {
            QFont font = PaneFont();
            font.setPixelSize(68); // four times the pane's size, for a clear middle
            QImage image(80, 90, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, QString(c));
            painter.end();
            // The glyph's own ink, then the middle fifth of it.
            int left = image.width(), right = -1, top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 110) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            const int cx = (left + right) / 2, cy = (top + bottom) / 2;
            // At least one pixel each way, so a very thin glyph still has a box to count in.
            const int rx = std::max(1, (right - left) / 10), ry = std::max(1, (bottom - top) / 10);
            int count = 0;
            for (int y = cy - ry; y <= cy + ry; ++y)
                for (int x = cx - rx; x <= cx + rx; ++x)
                    count += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
            return count;
        };
        // On failure the message names the family the pane font actually resolved to.
        QVERIFY2(middleInk(QLatin1Char('0')) > 0, qPrintable(QFontInfo(PaneFont()).family()));
        QCOMPARE(middleInk(QLatin1Char('O')), 0);
    }

    void findInLines_data()
    {
        QTest::addColumn<QString>("line");
        // The columns give the line, the text to find, the start position, the direction and
        // whether case counts, then the expected position or -1.
        QTest::addColumn<bool>("own"); // the line typed, not loaded
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("at");
        for (const bool own : {false, true}) {
            const QString kind = own ? QStringLiteral(", typed") : QStringLiteral(", loaded");
            // "2O9" uses the letter O; "172O9.94 " is nine characters long, so the second "2O9"
            // starts at 11.
            QTest::newRow(qPrintable("forward" + kind)) << "172O9.94 172O9" << own << "2O9" << 0 << true << true << 2;
            QTest::newRow(qPrintable("forward from" + kind)) << "172O9.94 172O9" << own << "2O9" << 3 << true << true << 11;
            QTest::newRow(qPrintable("any case" + kind)) << "172O9.94" << own << "2o9" << 0 << true << false << 2;
            QTest::newRow(qPrintable("case counts" + kind)) << "172O9.94" << own << "2o9" << 0 << true << true << -1;
            // Backward from 13 finds the match starting at 11, while backward from 10 skips it and
            // finds the one at 2, so backward search takes a match starting at or before the start
            // position.
            QTest::newRow(qPrintable("backward" + kind)) << "172O9.94 172O9" << own << "2O9" << 13 << false << true << 11;
            QTest::newRow(qPrintable("backward before" + kind)) << "172O9.94 172O9" << own << "2O9" << 10 << false << false << 2;
            // Without case, the capital E with acute at position 3 matches the small one.
            QTest::newRow(qPrintable("Latin-1 any case" + kind)) << QString::fromLatin1("caf\xc9") << own
                                                                  << QString::fromLatin1("\xe9") << 0 << true << false << 3;
            // A character beyond Latin-1 is never found, in either form of the line.
            QTest::newRow(qPrintable("beyond Latin-1" + kind)) << "abc" << own << QString::fromUtf8("\u20ac") << 0 << true << false << -1;
        }
    }
    void findInLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, own);
        QFETCH(QString, what);
        QFETCH(int, from);
        QFETCH(bool, forward);
        QFETCH(bool, matchCase);
        QFETCH(int, at);
        TLineText text;
        text.Assign(line.toLatin1().toStdString() + "\r\nnext\r\n");
        if (own)
            text.ReplaceLines(0, 1, {line});
        QCOMPARE(text.Find(0, what, from, forward, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive), at);
    }

    void gaugeTextReadsAtEveryFill_data()
    {
        QTest::addColumn<int>("percent");
        for (int percent : {0, 30, 50, 70, 100})
            QTest::newRow(qPrintable(QString::number(percent))) << percent;
    }
    void gaugeTextReadsAtEveryFill()
    {
        QFETCH(int, percent);
        TGauge gauge;
        gauge.resize(198, 18);
        gauge.setRange(0, 100);
        gauge.setValue(percent);
        gauge.setFormat(QStringLiteral("%p%"));
        const QImage image = gauge.grab().toImage();
        // Columns left of this are on the bar: at 30 percent, 198 times 30 divided by 100 is 59 in
        // integer division.
        const int filled = image.width() * percent / 100;
        // Text over the blue bar shows light pixels there; text over the white shows dark ones.
        int lightOnBar = 0, darkOnWhite = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The blue bar has little red and green, so a pixel there with both above 128 is
                // light text drawn over it.
                if (x < filled && c.red() > 128 && c.green() > 128)
                    ++lightOnBar;
                // On the white, a pixel with all three channels below 128 is dark text.
                if (x >= filled && c.red() < 128 && c.green() < 128 && c.blue() < 128)
                    ++darkOnWhite;
            }
        // The text is centred: at half fill and more part of it lies over the bar, at half and less over the white.
        if (percent >= 50)
            QVERIFY2(lightOnBar > 0, "no legible text over the bar");
        if (percent <= 50)
            QVERIFY2(darkOnWhite > 0, "no legible text over the background");
        // The leftmost pixel at mid-height shows the bar colour as soon as anything is filled, and
        // the background at 0 percent.
        QCOMPARE(image.pixelColor(0, image.height() / 2), percent > 0 ? TGauge::BarColour() : TGauge::BackColour());
    }

    // After a few seconds the gauge tells the time left beside the percentage, from the pace since
    // the work began, or went on again after a rest (a pause, a question).
    void theGaugeTellsTheTimeLeft()
    {
        QStatusBar bar;
        QLabel panel;
        bar.addWidget(&panel);
        // The panel stays hidden until Create and is hidden again by Free.
        TStatusGauge gauge(bar, panel);
        QVERIFY(panel.isHidden());
        TStatusGauge::TClock::time_point now{};
        // Now is replaced by a clock the test sets, so the gauge reads the seconds given to at
        // instead of real time.
        gauge.Now = [&now] { return now; };
        // Sets the clock to the given seconds after its zero, sets the value and returns the bar's
        // text.
        const auto at = [&](int seconds, int value) {
            now = TStatusGauge::TClock::time_point{} + std::chrono::seconds(seconds);
            gauge.SetValue(value);
            return gauge.Bar()->text();
        };
        gauge.Create(1000);
        QVERIFY(!panel.isHidden());
        // After only one second no time left is shown yet.
        QCOMPARE(at(1, 100), QStringLiteral("10%"));
        QCOMPARE(at(4, 400), QStringLiteral("40%, about 10 s left")); // 6 s at 100 a second
        // 450 done in 8 s is 56.25 a second, and the 550 left take about 9.8 s, shown as 10 s.
        QCOMPARE(at(8, 450), QStringLiteral("45%, about 10 s left"));
        // Rebase starts the pace again from 8 s and 450.
        gauge.Rebase(); // a rest from 4 s to 8 s
        // One second after the rest, the time left is not shown again yet.
        QCOMPARE(at(9, 460), QStringLiteral("46%"));
        QCOMPARE(at(18, 550), QStringLiteral("55%, about 45 s left")); // 10 a second since the rest
        // At full value only the percentage is shown.
        QCOMPARE(at(20, 1000), QStringLiteral("100%"));
        gauge.Free();
        QVERIFY(panel.isHidden());
    }

    void timeLeftReadsAsAPersonSaysIt_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // Zero seconds still reads 5 s; 42 rounds up to 45 s, 57 to 1 min and 150 s to 3 min,
        // while 8410 s reads as 2 h 20 min.
        QTest::newRow("none") << 0 << "about 5 s left";
        QTest::newRow("seconds") << 42 << "about 45 s left";
        QTest::newRow("nearly a minute") << 57 << "about 1 min left";
        QTest::newRow("minutes") << 150 << "about 3 min left";
        QTest::newRow("hours") << 2 * 3600 + 20 * 60 + 10 << "about 2 h 20 min left";
    }
    void timeLeftReadsAsAPersonSaysIt()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(TimeLeftText(std::chrono::seconds(seconds)), text);
    }
};

IMF_QT_TEST_MAIN(TextPaneTest)
#include "textpane_test.moc"
