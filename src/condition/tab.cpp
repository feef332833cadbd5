/*
 * Brings the tab's form into its start state and connects its widgets to their handlers. The
 * starting values are derived by direct calls, so initialisation does not depend on the wiring;
 * afterwards each edit reaches its handler through a signal. Handlers of derived values run inside
 * a guard that reports errors under one shared message. Process exit goes through the shared tab
 * state, which lets the real service be replaced.
 */
#include "condition/tab.h"

#include "condition/check.h"
#include "condition/derived.h"
#include "condition/draw_road.h"
#include "condition/handler_guard.h"
#include "condition/open_result.h"
#include "condition/tab_state.h"
#include "core/board.h"
#include "core/logging.h"

#include <QMessageBox>
#include <QMetaObject>

namespace condition {

namespace {

core::Logger& logger()
{
    return core::get_logger(QStringLiteral("module"));
}

} // namespace

// Adds this tab's board and log name to the shared report. It is noexcept because it serves code
// that is already handling an error; an exception escaping from here would terminate the program.
void report_handler_failure(Ui* ui, const QString& context, const QString& error) noexcept
{
    core::report_handler_failure(ui->plainTextEdit_messageboard, QStringLiteral("module"), context, error);
}

void init_main_ui(Ui* ui)
{
    try {
        ui->checkBox_sta_FT->setEnabled(false);
        // The box is locked against clicks, but its checked state still decides whether the two
        // height fields are locked. Those fields differ only in the case of the letter H, here and
        // in their handlers' names.
        if (ui->checkBox_sta_FT->isChecked()) {
            ui->lineEdit_H1->setEnabled(false);
            ui->lineEdit_h1->setEnabled(false);
        }
        if (ui->checkBox_IF_autoDZ->isChecked()) {
            ui->comboBox_DZ_useT->setEnabled(false);
            ui->comboBox_DZ_W->setEnabled(false);
            ui->comboBox_DZ_S->setEnabled(false);
        }
        // On a combo box that is not editable, setCurrentText selects an item only if its text
        // matches exactly; otherwise the old selection stays.
        ui->comboBox_HF->setCurrentText(QStringLiteral("800"));
        ui->comboBox_DR->setCurrentText(QStringLiteral("450"));
        ui->comboBox_HR->setCurrentText(QStringLiteral("650"));
        ui->comboBox_D->setCurrentText(QStringLiteral("1000"));
        // These calls follow the selections above because they derive from the widgets' current
        // contents; run earlier, they could work on the form's defaults.
        update_ft(ui);
        update_dr(ui);
        update_total_h(ui);
        update_tuben1_size(ui);
        update_tuben2_size(ui);
        update_tuben3_size(ui);
        update_tuben4_size(ui);
        update_tuben5_size(ui);
        update_david(ui);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("错误: ") + QString::fromUtf8(e.what()));
        // An exception skips the remaining derivations and leaves the form half set up, which is
        // why the process is ended. If a replaced service returns instead, this function returns
        // normally as well.
        tab_state().end_process(1);
    } catch (...) {
        logger().error(QStringLiteral("错误: 未知错误"));
        tab_state().end_process(1);
    }
}

void pushbutton_check_on_clicked(Ui* ui)
{
    check_data(ui);
}

void pushbutton_how_set_kfbb_on_clicked(Ui* ui)
{
    QWidget* window = ui->centralwidget->window();
    const QByteArray signature = QMetaObject::normalizedSignature("show_help_window(QString,QString)");
    // The method is looked up by name at run time, so the tab needs no header of the main window.
    // A window without this exact signature leads to the message box instead.
    if (window && window->metaObject()->indexOfMethod(signature.constData()) >= 0) {
        // A direct connection runs the help call inside this click, before the function returns.
        QMetaObject::invokeMethod(window, "show_help_window", Qt::DirectConnection,
                                  Q_ARG(QString, QStringLiteral("3.2")), Q_ARG(QString, QStringLiteral("_4")));
    } else {
        QMessageBox::information(ui->centralwidget, QStringLiteral("提示"), QStringLiteral("帮助功能不可用"));
    }
}

void bind_control(Ui* ui)
{
    // The lambdas below hold the raw form pointer. Tying them to this widget disconnects them when
    // it is destroyed, so they do not run on a form that is gone.
    QObject* ctx = ui->centralwidget;
    const QString derive = QStringLiteral("更新计算值失败");
    // A handler of a derived value, wired so that no error leaves it.
    auto derived = [ui, derive](void (*handler)(Ui*)) {
        // The outer lambda outlives this call and must capture by value. The inner one may capture
        // by reference because it runs while the outer one is executing.
        return [ui, derive, handler] { guarded(ui, derive, [&] { handler(ui); }); };
    };
    // A check box handler that takes the box's state as it is when the handler runs.
    auto with_state = [ui, derive](QCheckBox* box, void (*handler)(Ui*, bool)) {
        // The lambda takes no parameter, so Qt drops the state that the signal carries.
        return [ui, derive, box, handler] { guarded(ui, derive, [&] { handler(ui, box->isChecked()); }); };
    };

    // The clicked signal comes from the user's action only; a setChecked call in code does not run
    // this handler.
    QObject::connect(ui->checkBox_sta_FT, &QCheckBox::clicked, ctx,
                     with_state(ui->checkBox_sta_FT, checkbox_sta_ft_on_clicked));
    QObject::connect(ui->comboBox_D, &QComboBox::currentTextChanged, ctx, derived(combobox_d_on_textchanged));
    QObject::connect(ui->checkBox_RKSK_NUMFBU, &QCheckBox::clicked, ctx,
                     with_state(ui->checkBox_RKSK_NUMFBU, checkbox_rksk_numfbu_on_clicked));
    QObject::connect(ui->checkBox_IF_noDZ, &QCheckBox::clicked, ctx,
                     with_state(ui->checkBox_IF_noDZ, checkbox_if_nodz_on_clicked));
    // Unlike clicked, toggled also fires when code changes the box, so a programmatic change runs
    // the handler too.
    QObject::connect(ui->checkBox_IF_autoDZ, &QCheckBox::toggled, ctx,
                     with_state(ui->checkBox_IF_autoDZ, checkbox_if_autodz_on_toggled));
    QObject::connect(ui->comboBox_DZ_W, &QComboBox::currentTextChanged, ctx, derived(combobox_dz_w_on_textchanged));
    // Both buttons are wired because either can change. When they exclude each other, one switch
    // toggles both and update_dr runs twice, so it must tolerate repetition.
    QObject::connect(ui->radioButton_RK, &QRadioButton::toggled, ctx, derived(update_dr));
    QObject::connect(ui->radioButton_SK, &QRadioButton::toggled, ctx, derived(update_dr));
    QObject::connect(ui->spinBox_NP, &QSpinBox::valueChanged, ctx, derived(spinbox_np_on_value_changed));
    QObject::connect(ui->spinBox_NF, &QSpinBox::valueChanged, ctx, derived(spinbox_nf_on_value_changed));
    QObject::connect(ui->comboBox_HF, &QComboBox::currentTextChanged, ctx, derived(combobox_hf_on_value_changed));
    // textChanged also fires when code sets the text, so a handler that writes into another of
    // these fields triggers that field's handler in turn. Writing an unchanged text emits nothing,
    // which lets such a chain come to rest.
    QObject::connect(ui->lineEdit_HT, &QLineEdit::textChanged, ctx, derived(lineedit_ht_on_text_changed));
    QObject::connect(ui->lineEdit_HD, &QLineEdit::textChanged, ctx, derived(lineedit_hd_on_text_changed));
    QObject::connect(ui->lineEdit_HB, &QLineEdit::textChanged, ctx, derived(lineedit_hb_on_text_changed));
    QObject::connect(ui->lineEdit_H2, &QLineEdit::textChanged, ctx, derived(lineedit_h2_on_text_changed));
    QObject::connect(ui->lineEdit_H1, &QLineEdit::textChanged, ctx, derived(lineedit_H1_on_text_changed));
    QObject::connect(ui->lineEdit_h1, &QLineEdit::textChanged, ctx, derived(lineedit_h1_on_text_changed));
    QObject::connect(ui->spinBox_NR, &QSpinBox::valueChanged, ctx, derived(spinbox_nr_on_value_changed));
    QObject::connect(ui->comboBox_HR, &QComboBox::currentTextChanged, ctx, derived(combobox_hr_on_value_changed));
    QObject::connect(ui->pushButton_draw, &QPushButton::clicked, ctx, [ui] { pushbutton_draw_on_clicked(ui); });
    QObject::connect(ui->pushButton_check, &QPushButton::clicked, ctx, [ui] {
        guarded(ui, QStringLiteral("数据检查失败"), [ui] { pushbutton_check_on_clicked(ui); });
    });
    QObject::connect(ui->pushButton_exit, &QPushButton::clicked, ctx, [ui] {
        // The service is fetched at the click, so one replaced after the wiring is the one that
        // runs.
        guarded(ui, QStringLiteral("退出失败"), [] { tab_state().end_process(0); });
    });
    // No guard is needed around this call: the handler guards its own start, because it also has
    // to release the controls when that fails.
    QObject::connect(ui->pushButton_opendrawpic, &QPushButton::clicked, ctx,
                     [ui] { pushbutton_opendrawpic_on_clicked(ui); });
    QObject::connect(ui->comboBox_tubeN1_DN, &QComboBox::currentTextChanged, ctx,
                     derived(combobox_tuben1_dn_on_value_changed));
    QObject::connect(ui->comboBox_tubeN2_DN, &QComboBox::currentTextChanged, ctx,
                     derived(combobox_tuben2_dn_on_value_changed));
    QObject::connect(ui->comboBox_tubeN3_DN, &QComboBox::currentTextChanged, ctx,
                     derived(combobox_tuben3_dn_on_value_changed));
    QObject::connect(ui->comboBox_tubeN4_DN, &QComboBox::currentTextChanged, ctx,
                     derived(combobox_tuben4_dn_on_value_changed));
    QObject::connect(ui->comboBox_tubeN5_DN, &QComboBox::currentTextChanged, ctx,
                     derived(combobox_tuben5_dn_on_value_changed));
    QObject::connect(ui->pushButton_how_set_kfbb, &QPushButton::clicked, ctx, [ui] {
        guarded(ui, QStringLiteral("打开帮助失败"), [ui] { pushbutton_how_set_kfbb_on_clicked(ui); });
    });
}

} // namespace condition
