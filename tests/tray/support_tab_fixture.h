#pragma once
// The tray-layout tab as the main window builds it, its page shown offscreen, and a few ways to
// use it as the engineer does: type into a field, pick an item, click.

#include "tray/tb_state.h"
#include "tray/tb_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace tbtest {

struct Tab {
    std::unique_ptr<tray::tbMainWindow> window;
    tray::Ui* ui = nullptr;

    explicit Tab(QWidget* main_window = nullptr)
    {
        tray::reset_tb_state();
        window = std::make_unique<tray::tbMainWindow>(main_window);
        ui = window->ui.get();
        // The page is what the user sees; the tab object itself is never shown.
        ui->centralwidget->setParent(nullptr);
        ui->centralwidget->show();
    }
    ~Tab() { delete ui->centralwidget; }

    QString board() const { return ui->tb_plainTextEdit_messageboard->toPlainText(); }
};

// Replaces what the user types into a field: the old text is erased, then each character is typed.
inline void type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar ch : text) {
        const Qt::Key key = ch.unicode() < 128 && ch.isLetterOrNumber() ? Qt::Key(QChar(ch).toUpper().unicode())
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

// A push button clicked with the mouse; check and radio buttons through their own click.
inline void click(QAbstractButton* button)
{
    if (qobject_cast<QPushButton*>(button))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        button->click();
}

// Inputs that pass every rule of the data check, for the default layout "正三角顺排".
inline void fill_valid(Tab& tab)
{
    type(tab.ui->tb_lineEdit_hole_d0, "5");
    type(tab.ui->tb_lineEdit_hole_dstnce, "15");
    type(tab.ui->tb_lineEdit_Wc, "50");
    type(tab.ui->tb_lineEdit_yly_frt_Ws, "70");
    type(tab.ui->tb_lineEdit_lw, "700");
}

// The board with every time stamp replaced by "<T>".
inline QString unstamped(const QString& text)
{
    static const QRegularExpression stamp(
        QStringLiteral("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       "[ 123]\\d [012]\\d:[0-5]\\d:[0-5]\\d \\d{4}"));
    return QString(text).replace(stamp, QStringLiteral("<T>"));
}

// The five widgets of the control lock, in the lock's order.
inline QList<QWidget*> controls(const Tab& tab)
{
    return {tab.ui->tb_pushButton_check, tab.ui->tb_pushButton_opendrawpic, tab.ui->tb_pushButton_draw,
            tab.ui->tb_pushButton_exit, tab.ui->tb_comboBox_sheetsize};
}

inline bool controls_enabled(const Tab& tab)
{
    for (QWidget* w : controls(tab))
        if (!w->isEnabled())
            return false;
    return true;
}

inline bool controls_disabled(const Tab& tab)
{
    for (QWidget* w : controls(tab))
        if (w->isEnabled())
            return false;
    return true;
}

} // namespace tbtest
