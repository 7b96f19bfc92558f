// SPDX-License-Identifier: BSD-3-Clause
// The text panes: lines split as an editor shows them, editing by keys, the
// clipboard, the read-only output pane, a selection in a long text, and the gauge.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>

#include "qttestmain.h"
#include "window/gauge.h"
#include "window/linetext.h"
#include "window/textpane.h"

namespace {

QStringList Lines(const TLineText& text)
{
    QStringList lines;
    for (int i = 0; i < text.LineCount(); ++i)
        lines << text.Line(i);
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(TTextPos)

class TextPaneTest : public QObject {
    Q_OBJECT

private slots:
    void linesSplitAtEveryBreak_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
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
        stepped.BeginAssign(bytes.toStdString());
        int steps = 0;
        while (!stepped.ScanSome(1))
            ++steps;
        QCOMPARE(Lines(stepped), lines);
        QVERIFY(steps <= bytes.size());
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
        text.ReplaceLines(1, 1, {QStringLiteral("2"), QString::fromUtf8("tw\u20ac"), QStringLiteral("x")});
        QCOMPARE(Lines(text), (QStringList{"one", "2", QString::fromUtf8("tw\u20ac"), "x", "three", ""}));
        QVERIFY(text.FindNonLatin1(line, pos));
        QCOMPARE(line, 2);
        QCOMPARE(pos, 2);
        std::string latin1;
        text.AppendLatin1(2, latin1);
        QCOMPARE(latin1, std::string("tw?"));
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
        QTest::newRow("CR LF") << QByteArray("ab\r\nc\r\n") << QStringList{"ab", "c", ""}
                               << QStringList{"\r\n", "\r\n", "\r\n"};
        QTest::newRow("LF, no final break") << QByteArray("ab\nc") << QStringList{"ab", "c"}
                                            << QStringList{"\n", "\n"};
        QTest::newRow("mixed, lone CR") << QByteArray("a\rb\r\nc\nd\r") << QStringList{"a", "b", "c", "d", ""}
                                        << QStringList{"\r", "\r\n", "\n", "\r", "\r"};
        QTest::newRow("no break at all") << QByteArray("abc") << QStringList{"abc"} << QStringList{"\r\n"};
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
            QCOMPARE(text.LineLength(i), int(lines[i].size()));
            QCOMPARE(QString::fromLatin1(text.LineBreak(i).data(), qsizetype(text.LineBreak(i).size())), breaks[i]);
        }
        text.AppendLine(QStringLiteral("appended"));
        text.AppendLine(QString());
        text.AppendLine(QString::fromUtf8("\u20ac"));
        text.AppendLine(QStringLiteral("last"));
        QCOMPARE(Lines(text), (lines + QStringList{"appended", "", QString::fromUtf8("\u20ac"), "last"}));
        for (int i = 0; i < text.LineCount(); ++i)
            QCOMPARE(text.LineLength(i), int(Lines(text)[i].size()));
        // A changed line takes the text's first break.
        text.ReplaceLines(0, 1, {QStringLiteral("x")});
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
        QTest::newRow("backspace joins lines") << "ab\ncd" << TTextPos{1, 0} << TTextPos{1, 0} << "B" << "abcd"
                                               << TTextPos{0, 2};
        QTest::newRow("delete joins lines") << "ab\ncd" << TTextPos{0, 2} << TTextPos{0, 2} << "D" << "abcd"
                                            << TTextPos{0, 2};
        QTest::newRow("return splits") << "abcd" << TTextPos{0, 2} << TTextPos{0, 2} << "R" << "ab\ncd"
                                       << TTextPos{1, 0};
        QTest::newRow("typing replaces the selection") << "abcd" << TTextPos{0, 1} << TTextPos{0, 3} << "X"
                                                       << "aXd" << TTextPos{0, 2};
        QTest::newRow("a selection over lines goes") << "ab\ncd\nef" << TTextPos{2, 1} << TTextPos{0, 1} << "D"
                                                     << "af" << TTextPos{0, 1};
        QTest::newRow("tab types a tab") << "ab" << TTextPos{0, 1} << TTextPos{0, 1} << "T" << "a\tb"
                                         << TTextPos{0, 2};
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
        connect(&pane, &TTextPane::TextChanged, [&] { ++changes; });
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
            default: QTest::keyClicks(&pane, QString(key)); break;
            }
        }
        QCOMPARE(pane.PlainText(), result);
        QCOMPARE(pane.Cursor(), after);
        QVERIFY(changes > 0);
    }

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
        pane.SetReadOnly(true);
        pane.AppendLine(QStringLiteral("first"));
        pane.AppendLine(QString::fromUtf8("/tmp/\u00e9t\u00e9 \u20ac"));
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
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
        QCOMPARE(QApplication::clipboard()->text(), pane.PlainText());
    }

    void aLineDeepInALongTextIsSelectedInView()
    {
        std::string bytes;
        for (int i = 0; i < 200000; ++i)
            bytes += "line " + std::to_string(i) + "\r\n";
        TLineText text;
        text.Assign(std::move(bytes));
        TTextPane pane;
        pane.resize(400, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.SetText(std::move(text));
        QCOMPARE(pane.LineCount(), 200001);
        QVERIFY(pane.IsLineVisible(0));
        pane.SelectLine(150000);
        QCOMPARE(pane.SelectedText(), QStringLiteral("line 150000"));
        QVERIFY(pane.IsLineVisible(150000));
        QVERIFY(!pane.IsLineVisible(0));
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane.Cursor(), (TTextPos{200000, 0}));
        QVERIFY(pane.IsLineVisible(200000));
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
        const int filled = image.width() * percent / 100;
        // Text over the blue bar shows light pixels there; text over the white shows dark ones.
        int lightOnBar = 0, darkOnWhite = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (x < filled && c.red() > 128 && c.green() > 128)
                    ++lightOnBar;
                if (x >= filled && c.red() < 128 && c.green() < 128 && c.blue() < 128)
                    ++darkOnWhite;
            }
        // The text is centred: at half fill and more part of it lies over the bar, at half and less over the white.
        if (percent >= 50)
            QVERIFY2(lightOnBar > 0, "no legible text over the bar");
        if (percent <= 50)
            QVERIFY2(darkOnWhite > 0, "no legible text over the background");
        QCOMPARE(image.pixelColor(0, image.height() / 2), percent > 0 ? TGauge::BarColour() : TGauge::BackColour());
    }
};

IMF_QT_TEST_MAIN(TextPaneTest)
#include "textpane_test.moc"
