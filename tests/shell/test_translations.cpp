/*
 * Checks that the buttons of Qt's message boxes and the labels of its file dialog come out in
 * Chinese. initTestCase() loads the translations into the application object before the other
 * slots run; those build real dialogs and compare their texts once shown() has dropped the
 * shortcut marks.
 */
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "core/program_tree.h"

// Qt's own dialogs speak the program's language once start-up has loaded Qt's translations.
// Button texts without their shortcut marks ("保存(&S)" reads "保存").
static QString shown(QString text)
{
    // The first alternative takes a bracketed mark with its letter, the second a lone &, so "&Yes"
    // reads "Yes".
    return text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
}

class TranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void message_box_buttons_data();
    void message_box_buttons();
    void file_dialog_texts();
};

void TranslationsTest::initTestCase()
{
    // A failure here makes QtTest skip the remaining slots.
    QVERIFY(core::load_qt_translations(*qApp));
}

void TranslationsTest::message_box_buttons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok") << int(QMessageBox::Ok) << QStringLiteral("确定");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("取消");
    QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("是");
    QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("否");
    QTest::newRow("save") << int(QMessageBox::Save) << QStringLiteral("保存");
}

void TranslationsTest::message_box_buttons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), QStringLiteral("x"),
                    QMessageBox::StandardButton(button));
    QAbstractButton* pushed = box.button(QMessageBox::StandardButton(button));
    // button() gives null for a button the box lacks, so this stands before the dereference.
    QVERIFY(pushed);
    QCOMPARE(shown(pushed->text()), text);
}

void TranslationsTest::file_dialog_texts()
{
    QFileDialog dialog;
    // A native dialog would bring the platform's own labels instead of Qt's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The default mode is for opening, and its accept button is not labelled 保存.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QCOMPARE(shown(dialog.labelText(QFileDialog::Accept)), QStringLiteral("保存"));
    QCOMPARE(shown(dialog.labelText(QFileDialog::Reject)), QStringLiteral("取消"));
    QCOMPARE(shown(dialog.labelText(QFileDialog::FileName)), QStringLiteral("文件名称："));
}

QTEST_MAIN(TranslationsTest)
#include "test_translations.moc"
