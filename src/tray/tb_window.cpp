/*
 * Builds the tray-layout form, puts its widgets into their start state and then connects their
 * signals to the tab's handlers. The constructor fixes that order, so the start values reach no
 * handler. Later a user action or a changed text runs through a small closure into a handler that
 * gets the form pointer; all but the draw and open-picture closures go through guarded with a text
 * naming the failed action. Ending the process and showing a notice go through the shared
 * tb_state(), while help is looked up by name on the main window.
 */
#include "tray/tb_window.h"

#include "core/board.h"
#include "core/logging.h"
#include "tray/svg_delegate.h"
#include "tray/tb_draw_road.h"
#include "tray/tb_fields.h"
#include "tray/tb_guard.h"
#include "tray/tb_open_result.h"
#include "tray/tb_state.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMetaObject>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QMouseEvent>
#include <QStandardItemModel>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace tray {

const QString help_label_style = QStringLiteral(
    "\n"
    "                QLabel {\n"
    "                    color: #003e92;\n"
    "                    text-decoration: underline;\n"
    "                }\n"
    "                QLabel:hover {\n"
    "                    color: #0056b3;\n"
    "                }\n"
    "            ");

namespace {

// Takes every mouse press of a help label for the help handler; the label never sees it.
class HelpLabelPress : public QObject {
public:
    // The label is both parent and watched object, so the filter is deleted with it and callers
    // need not keep the pointer.
    HelpLabelPress(QObject* label, std::function<void(QMouseEvent*)> on_press)
        : QObject(label), on_press_(std::move(on_press))
    {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Any mouse button counts. The second press of a double click arrives as
        // MouseButtonDblClick and passes on to the label.
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        on_press_(static_cast<QMouseEvent*>(event));
        return true;
    }

private:
    std::function<void(QMouseEvent*)> on_press_;
};

// Wide enough for `sample` in the field's own font, frame and text margins included.
void fit_to_content(QLineEdit* edit, const QString& sample)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    const QMargins margins = edit->textMargins();
    // With a sample 64 pixels wide and no text margins this gives 64 + 0 + 0 + 6 = 70; the style
    // then adds its frame around that.
    const int text = edit->fontMetrics().horizontalAdvance(sample) + margins.left() + margins.right() + 6;
    const QSize needed = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                         QSize(text, edit->fontMetrics().height()), edit);
    // Only the minimum is set, so the layout may still make the field wider.
    edit->setMinimumWidth(needed.width());
}

} // namespace

// Fixes the message board and the module name for this tab. As the function is noexcept, an
// exception leaving the core call would end the process through std::terminate.
void report_handler_failure(Ui* ui, const QString& context, const QString& error) noexcept
{
    core::report_handler_failure(ui->tb_plainTextEdit_messageboard, QStringLiteral("module_tb"), context, error);
}

// The window gets no Qt parent: main_window is kept only as the target of help requests, so
// whoever creates this object must also delete it.
tbMainWindow::tbMainWindow(QWidget* main_window_)
    : QMainWindow(nullptr), main_window(main_window_), ui(std::make_unique<Ui>())
{
    ui->setupUi(this);
    // Must stay ahead of the wiring: selecting a diameter or giving a combo its model emits
    // currentTextChanged, which would run handlers on a half-prepared form.
    tb_init_main_ui(ui.get());
    tb_bind_control(ui.get());
}

tbMainWindow::~tbMainWindow() = default;

void tbMainWindow::tb_init_main_ui(Ui* ui)
{
    try {
        // Disabling only stops typing. A setText from code still emits textChanged, so the
        // connections on Wd and real_holes work although both fields are disabled here.
        ui->tb_lineEdit_lw_BI_D->setDisabled(true);
        ui->tb_lineEdit_dysjx_di->setDisabled(true);
        ui->tb_lineEdit_dysjx_h->setDisabled(true);
        ui->tb_lineEdit_jky_behd_Ws->setDisabled(true);
        ui->tb_lineEdit_Wd->setDisabled(true);
        // On a combo that is not editable this selects the entry with exactly this text and
        // changes nothing when there is none.
        ui->tb_comboBox_D->setCurrentText(QStringLiteral("1000"));
        ui->checkBox_IF_auto_ws_same->setDisabled(true);
        ui->tb_lineEdit_real_holes->setDisabled(true);
        ui->tb_lineEdit_real_kong_area->setDisabled(true);
        // Counts and areas are shown whole: a squeezed field cut the leading digits.
        fit_to_content(ui->tb_lineEdit_real_holes, QStringLiteral("00000000"));
        // Leaves room for three digits before the point and four after it.
        fit_to_content(ui->tb_lineEdit_real_kong_area, QStringLiteral("000.0000"));
        init_shape_combo();
        ui->label_yiliuqu->setStyleSheet(help_label_style);
        ui->label_else->setStyleSheet(help_label_style);
    } catch (...) {
        // Nothing shown, nothing logged: the program cannot run without its start state.
        tb_state().end_process(1);
    }
}

// Works on the member ui, not on a parameter. Giving a combo a new model replaces its rows and
// makes the first one current, so this too has to run before the signals are connected. An
// exception from here reaches the catch in tb_init_main_ui and ends the process.
void tbMainWindow::init_shape_combo()
{
    const auto& pictures = module_tb::tb_svg_data();
    auto fill = [&pictures](QComboBox* box, const QStringList& rows, int size) {
        if (!box)
            throw std::logic_error("the form has no picture combo");
        // setModel does not take ownership; the box as parent is what deletes the model.
        auto* model = new QStandardItemModel(box);
        for (const QString& row : rows) {
            auto* item = new QStandardItem(row);
            // The visible row text is also the lookup key, so the names listed below must match
            // the keys of the picture table exactly. The picture travels in the user role, beside
            // the display text.
            item->setData(pictures.value(row), Qt::UserRole);
            model->appendRow(item);
        }
        box->setModel(model);
        // Each box gets a delegate of its own, because the picture size differs and a delegate
        // must not be shared between combos.
        auto* delegate = new module_tb::SvgDelegate(size);
        delegate->setParent(box);
        box->setItemDelegate(delegate);
        // The pop-up is as wide as a picture and its name, however narrow the box.
        int widest = 0;
        for (const QString& row : rows)
            widest = std::max(widest, box->fontMetrics().horizontalAdvance(row));
        // For picture size 70, a widest name of 10 pixels and a frame of 1 the minimum is 70 + 10
        // + 12 + 2 = 94.
        box->view()->setMinimumWidth(size + widest + 12 + 2 * box->view()->frameWidth());
    };
    fill(ui->tb_comboBox_yxckp_ab, {QStringLiteral("A"), QStringLiteral("B")}, 70);
    fill(ui->tb_comboBox_hole_layout,
         {QStringLiteral("正三角顺排"), QStringLiteral("正三角叉排"), QStringLiteral("等腰三角叉排")}, 50);
}

void tbMainWindow::on_help_label_clicked(QMouseEvent*, Ui*, const QString& label_type)
{
    QObject* host = main_window;
    // Finding the method by signature at run time spares this class the main window's type.
    // Normalizing drops const and reference, so a slot taking const QString& matches too; it must
    // be known to Qt's meta-object system.
    const QByteArray signature = QMetaObject::normalizedSignature("show_help_window(QString,QString)");
    if (host && host->metaObject()->indexOfMethod(signature.constData()) >= 0) {
        QString anchor; // none for any other kind
        if (label_type == QStringLiteral("yiliuqu"))
            anchor = QStringLiteral("_6");
        else if (label_type == QStringLiteral("else"))
            anchor = QStringLiteral("_7");
        // The name and the two QString arguments must stay in step with the signature tested
        // above. The direct call returns only after the help method has.
        QMetaObject::invokeMethod(host, "show_help_window", Qt::DirectConnection,
                                  Q_ARG(QString, QStringLiteral("4.2")), Q_ARG(QString, anchor));
    } else {
        tb_state().show_notice(this, QStringLiteral("提示"), QStringLiteral("帮助功能暂不可用"));
    }
}

// Call it once per form: Qt does not merge repeated connections to lambdas, so a second call would
// run each handler twice per signal.
void tbMainWindow::tb_bind_control(Ui* ui)
{
    // With the page as context the connections end when it is destroyed. The closures hold the
    // bare ui pointer, so the Ui object must outlive every signal they can receive.
    QObject* ctx = ui->centralwidget;
    const QString derive = QStringLiteral("更新计算值失败");
    // The signal's own argument is dropped: each handler reads the widgets itself.
    auto handler = [ui, derive](void (*h)(Ui*)) {
        // The returned closure outlives this call, so it copies the form pointer, the failure text
        // and the function pointer.
        return [ui, derive, h] { guarded(ui, derive, [&] { h(ui); }); };
    };

    QObject::connect(ui->tb_pushButton_exit, &QPushButton::clicked, ctx, [ui] {
        guarded(ui, QStringLiteral("退出失败"), [] { tb_state().end_process(0); });
    });
    QObject::connect(ui->tb_comboBox_taban_cat, &QComboBox::currentTextChanged, ctx, handler(on_taban_cat_changed));
    // The check boxes and radio buttons use clicked, which setChecked does not emit, so code can
    // switch them without running these handlers.
    QObject::connect(ui->tb_checkBox_IF_auto_tbfk, &QCheckBox::clicked, ctx, handler(on_if_auto_tbfk_clicked));
    QObject::connect(ui->tb_comboBox_hole_layout, &QComboBox::currentTextChanged, ctx,
                     handler(on_hole_layout_changed));
    QObject::connect(ui->tb_comboBox_D, &QComboBox::currentTextChanged, ctx, handler(on_D_changed));
    QObject::connect(ui->checkBox_IF_auto_ws_same, &QCheckBox::clicked, ctx, handler(on_if_auto_ws_same_clicked));
    QObject::connect(ui->tb_lineEdit_yly_frt_Ws, &QLineEdit::textChanged, ctx, handler(on_yly_frt_Ws_changed));
    QObject::connect(ui->tb_lineEdit_lw, &QLineEdit::textChanged, ctx, handler(on_lw_chanded));
    QObject::connect(ui->tb_lineEdit_Wd, &QLineEdit::textChanged, ctx, handler(on_wd_chanded));
    QObject::connect(ui->tb_radioButton_base_lw, &QRadioButton::clicked, ctx, handler(on_base_lw_clicked));
    QObject::connect(ui->tb_radioButton_base_wd, &QRadioButton::clicked, ctx, handler(on_base_wd_clicked));
    QObject::connect(ui->tb_pushButton_check, &QPushButton::clicked, ctx, [ui] {
        guarded(ui, QStringLiteral("数据检查失败"), [ui] { tb_pushbutton_check_on_clicked(ui); });
    });
    // Called without guarded: an exception from the handler would go straight into Qt's event
    // delivery, which does not support that.
    QObject::connect(ui->tb_pushButton_draw, &QPushButton::clicked, ctx, [ui] { tb_pushbutton_draw_on_clicked(ui); });
    QObject::connect(ui->tb_pushButton_opendrawpic, &QPushButton::clicked, ctx,
                     [ui] { tb_pushbutton_opendrawpic_on_clicked(ui); });
    QObject::connect(ui->tb_lineEdit_real_holes, &QLineEdit::textChanged, ctx,
                     handler(tb_lineEdit_real_holes_on_changed));
    // Every value the drawing is made from. lw reaches the drawing only as the Wd it gives, the
    // tray type only through the d0 and layout it sets; the sheet size does not change a count.
    for (QComboBox* box : {ui->tb_comboBox_D, ui->tb_comboBox_taban_fenkuai, ui->tb_comboBox_hole_layout,
                           ui->tb_comboBox_yxckp_ab})
        QObject::connect(box, &QComboBox::currentTextChanged, ctx, handler(on_drawing_input_changed));
    // Wd and yly_frt_Ws, like the diameter and layout combos above, are now connected twice. Qt
    // runs the slots of a signal in connection order, so the handler for the derived values comes
    // first and this one second.
    for (QLineEdit* edit : {ui->tb_lineEdit_Wc, ui->tb_lineEdit_Wd, ui->tb_lineEdit_yly_frt_Ws,
                            ui->tb_lineEdit_jky_behd_Ws, ui->tb_lineEdit_hole_dstnce, ui->tb_lineEdit_hole_d0,
                            ui->tb_lineEdit_dysjx_di, ui->tb_lineEdit_dysjx_h})
        QObject::connect(edit, &QLineEdit::textChanged, ctx, handler(on_drawing_input_changed));
    const QString help = QStringLiteral("打开帮助失败");
    new HelpLabelPress(ui->label_yiliuqu, [this, ui, help](QMouseEvent* e) {
        guarded(ui, help, [&] { on_help_label_clicked(e, ui, QStringLiteral("yiliuqu")); });
    });
    new HelpLabelPress(ui->label_else, [this, ui, help](QMouseEvent* e) {
        guarded(ui, help, [&] { on_help_label_clicked(e, ui, QStringLiteral("else")); });
    });
}

} // namespace tray
