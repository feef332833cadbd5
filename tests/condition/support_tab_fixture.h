#pragma once
// The condition-diagram tab as the main window builds it, shown offscreen, and a few ways to use
// it as the engineer does: type into a field, pick an item, click.

#include "condition/tab.h"
#include "condition/tab_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace tabtest {

struct Tab {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    condition::Ui ui;

    Tab()
    {
        condition::reset_tab_state();
        ui.setupUi(window.get());
        condition::init_main_ui(&ui);
        condition::bind_control(&ui);
        window->show();
    }

    QString board() const { return ui.plainTextEdit_messageboard->toPlainText(); }
};

// Replaces what the user types into a field: the old text is erased, then each character is typed.
inline void type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar ch : text) {
        const Qt::Key key = ch.unicode() < 128 && ch.isLetterOrNumber()
                                ? Qt::Key(QChar(ch).toUpper().unicode())
                                : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, edit, key, QString(ch), Qt::NoModifier);
    }
}

inline void pick(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable("no item " + text + " in " + box->objectName()));
    box->setCurrentIndex(i);
}

// A push button clicked with the mouse; check and radio buttons through their own click, which
// hits the box whatever the widget's width.
inline void click(QAbstractButton* button)
{
    if (qobject_cast<QPushButton*>(button))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        button->click();
}

// Sets a widget by object name: "lineEdit_HT=450", "comboBox_D=2000", "spinBox_NP=20".
inline void apply(Tab& tab, const QString& assignment)
{
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    const QString name = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    QWidget* w = tab.ui.centralwidget->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable("no widget " + name));
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        type(edit, value);
    else if (auto* box = qobject_cast<QComboBox*>(w))
        pick(box, value);
    else if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(value.toInt());
    else
        QFAIL(qPrintable("cannot set " + name));
}

// Inputs that pass every rule of the data check, with one nominal diameter off its default.
inline void fill_valid(Tab& tab)
{
    type(tab.ui.lineEdit_HT, "450");
    type(tab.ui.lineEdit_HD, "1000");
    type(tab.ui.lineEdit_HB, "1500");
    type(tab.ui.lineEdit_H2, "3000");
    type(tab.ui.lineEdit_RK_FBU, "3,10,17");
    pick(tab.ui.comboBox_tubeN1_DN, "20");
}

// The board with every time stamp replaced by "<T>", after checking it has the stamp's layout.
inline QString unstamped(const QString& text)
{
    static const QRegularExpression stamp(
        QStringLiteral("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       "[ 123]\\d [012]\\d:[0-5]\\d:[0-5]\\d \\d{4}"));
    return QString(text).replace(stamp, QStringLiteral("<T>"));
}

inline bool controls_enabled(const condition::Ui& ui)
{
    return ui.pushButton_check->isEnabled() && ui.pushButton_opendrawpic->isEnabled() &&
           ui.pushButton_draw->isEnabled() && ui.pushButton_exit->isEnabled() &&
           ui.comboBox_sheetsize->isEnabled();
}

inline bool controls_disabled(const condition::Ui& ui)
{
    return !ui.pushButton_check->isEnabled() && !ui.pushButton_opendrawpic->isEnabled() &&
           !ui.pushButton_draw->isEnabled() && !ui.pushButton_exit->isEnabled() &&
           !ui.comboBox_sheetsize->isEnabled();
}

} // namespace tabtest
