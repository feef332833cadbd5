/*
 * Lets the user pick one of four built-in equilibrium data sets, shows its source, and on
 * confirmation copies its points into the table of the parent FigMainWindow. The choice box's text
 * is the key into vle_data, both for the source display and for the confirmation. The
 * constructor's order matters: setup_ui creates the widgets, vle_data is filled, and only then
 * does bind_signals connect the widgets and show the first source, which needs both.
 */
#include "graphical/builtin_data_window.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <exception>

#include "core/dialog_keys.h"
#include "core/logging.h"
#include "core/numbers.h"
#include "core/screen_fit.h"
#include "graphical/fig_window.h"

namespace graphical {

namespace {

const QString kStyle = QStringLiteral(
    "\n            QTextEdit {\n                padding: 5px;\n"
    "                border: 1px solid #c0c0c0;\n                background-color: white;\n"
    "                border-radius: 2px;\n            }\n        ");

// What each set is, at what pressure, and what kind of publication it comes from; the journal
// articles' authors and volumes were not kept with the data, so none are named.
const QString kAtmospheric = QStringLiteral("常压101.3 kPa；");
const QString kHandbook = QStringLiteral("出处：《化学工程手册》 汽液平衡数据");

// Each set is a list of pairs that rise in both numbers from (0, 0) to (1, 1); the first of a pair
// goes to the table's upper row, the second to the lower. The keys must equal the texts that
// setup_ui puts in the choice box, or the lookup finds nothing. The map sorts by key, so the order
// in the box comes from setup_ui's list alone.
std::map<QString, std::pair<EquilibriumData, QString>> builtin_sets()
{
    return {
        {QStringLiteral("乙醇水"),
         {{{0.0, 0.0},       {0.019, 0.17},     {0.0721, 0.3891}, {0.0966, 0.4375},
           {0.1238, 0.4704}, {0.1661, 0.5089},  {0.2337, 0.5445}, {0.2608, 0.558},
           {0.3273, 0.5826}, {0.3965, 0.6122},  {0.5079, 0.6564}, {0.5198, 0.6599},
           {0.5732, 0.6841}, {0.6763, 0.7385},  {0.7472, 0.7815}, {0.8943, 0.8943},
           {1.0, 1.0}},
          QStringLiteral("乙醇-水，") + kAtmospheric + kHandbook}},
        {QStringLiteral("甲醇水"),
         {{{0.0, 0.0},   {0.02, 0.134}, {0.04, 0.23},  {0.06, 0.304}, {0.08, 0.365},
           {0.1, 0.418}, {0.15, 0.517}, {0.2, 0.579},  {0.3, 0.665},  {0.4, 0.729},
           {0.5, 0.779}, {0.6, 0.825},  {0.7, 0.87},   {0.8, 0.915},  {0.9, 0.958},
           {0.95, 0.979}, {1.0, 1.0}},
          QStringLiteral("甲醇-水，") + kAtmospheric + kHandbook + QStringLiteral("。")}},
        {QStringLiteral("苯甲苯"),
         {{{0.0, 0.0},       {0.0333, 0.0714}, {0.078, 0.1625},  {0.1136, 0.2323},
           {0.2056, 0.3757}, {0.2588, 0.4511}, {0.3179, 0.524},  {0.3731, 0.5858},
           {0.3952, 0.6049}, {0.4616, 0.6761}, {0.5326, 0.7375}, {0.6125, 0.7935},
           {0.6742, 0.8353}, {0.7193, 0.8622}, {0.7832, 0.9002}, {0.8732, 0.943},
           {0.9315, 0.97},   {0.9767, 0.99},   {1.0, 1.0}},
          QStringLiteral("苯-甲苯，") + kAtmospheric +
              QStringLiteral("出处：苯-甲苯-对二甲苯汽液平衡的期刊论文（作者、卷期未收录）")}},
        {QStringLiteral("苯氯苯"),
         {{{0.0, 0.0},     {0.09, 0.259},  {0.193, 0.483}, {0.279, 0.612}, {0.391, 0.717},
           {0.462, 0.782}, {0.549, 0.83},  {0.6, 0.856},   {0.71, 0.9},    {0.801, 0.935},
           {0.884, 0.967}, {0.922, 0.974}, {0.972, 0.985}, {1.0, 1.0}},
          QStringLiteral("苯-氯苯，") + kAtmospheric +
              QStringLiteral("出处：苯-环己烷-氯苯汽液平衡的期刊论文（作者、卷期未收录）")}},
    };
}

// Plain notation with at least one digit after the point: "0.0", "1.0", "0.0721".
QString point_text(double v)
{
    return core::number_text(v);
}

} // namespace

VLESystemSelectWindow::VLESystemSelectWindow(QWidget* parent) : QMainWindow(parent)
{
    setup_ui();
    // Modality takes effect when a window is shown, so it is set before that.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(450, 230);
    // Title bar and buttons on the screen, on a small one too.
    core::fit_on_screen_when_shown(this);
    setWindowTitle(QStringLiteral("选择内置的VLE数据"));
    vle_data = builtin_sets();
    bind_signals();
}

void VLESystemSelectWindow::setup_ui()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setSpacing(15);
    layout->setContentsMargins(25, 25, 25, 25);

    // The path is relative and so depends on the working directory. If loading fails, the id is
    // -1, its family list is empty and the default font serves, still 9 pt bold.
    const int id =
        QFontDatabase::addApplicationFont(QStringLiteral("fonts/SourceHanSansSC-Bold.otf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QFont font;
    if (!families.isEmpty())
        font = QFont(families.front());
    font.setPointSize(9);
    font.setBold(true);

    label = new QLabel(QStringLiteral("请选择二元物系："), central);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    layout->addWidget(label);

    combobox_system = new QComboBox(central);
    combobox_system->addItems({QStringLiteral("乙醇水"), QStringLiteral("甲醇水"),
                               QStringLiteral("苯甲苯"), QStringLiteral("苯氯苯")});
    combobox_system->setCurrentText(QStringLiteral("乙醇水"));
    combobox_system->setFont(font);
    combobox_system->setMinimumHeight(30);
    layout->addWidget(combobox_system);

    lineedit_source = new QTextEdit(central);
    lineedit_source->setReadOnly(true);
    lineedit_source->setFont(font);
    lineedit_source->setPlaceholderText(QStringLiteral("数据来源"));
    // The box stays between 45 and 80 high; a longer source scrolls, and the tool tip holds it
    // whole.
    lineedit_source->setMinimumHeight(45);
    lineedit_source->setMaximumHeight(80);
    lineedit_source->setAlignment(Qt::AlignLeft);
    lineedit_source->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPalette palette = lineedit_source->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(128, 128, 128));
    palette.setColor(QPalette::Text, QColor(128, 128, 128));
    lineedit_source->setPalette(palette);
    lineedit_source->setStyleSheet(kStyle);
    layout->addWidget(lineedit_source);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    pushbutton_confirm = new QPushButton(QStringLiteral("确认"), central);
    pushbutton_confirm->setFixedSize(100, 35);
    pushbutton_confirm->setFont(font);
    buttons->addWidget(pushbutton_confirm);
    pushbutton_cancel = new QPushButton(QStringLiteral("取消"), central);
    pushbutton_cancel->setFixedSize(100, 35);
    pushbutton_cancel->setFont(font);
    buttons->addWidget(pushbutton_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
}

// To be called once, after setup_ui: a second call would connect the lambdas again, and each click
// or change would act twice.
void VLESystemSelectWindow::bind_signals()
{
    connect(pushbutton_confirm, &QPushButton::clicked, this, [this] { on_confirm_clicked(); });
    connect(pushbutton_cancel, &QPushButton::clicked, this, [this] { close(); });
    // A dialog's keys: Enter confirms, Escape closes it as "取消" does.
    core::set_dialog_keys(this, [this] { return pushbutton_confirm; }, [this] { close(); });
    connect(combobox_system, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { on_system_changed(text); });
    // The first selection was made in setup_ui, before the connection above, so no signal shows
    // its source.
    update_source_display();
}

// The text passed in isn't needed, as update_source_display reads the box, which already holds the
// new choice.
void VLESystemSelectWindow::on_system_changed(const QString&)
{
    update_source_display();
}

// Text and tool tip change together. For a name that is not in vle_data both are emptied, so the
// placeholder shows and not the previous set's source.
void VLESystemSelectWindow::update_source_display()
{
    const auto it = vle_data.find(combobox_system->currentText());
    if (it != vle_data.end()) {
        lineedit_source->setToolTip(it->second.second);
        lineedit_source->setPlainText(it->second.second);
    } else {
        lineedit_source->setPlainText(QString());
        lineedit_source->setToolTip(QString());
    }
}

QString VLESystemSelectWindow::get_selected_system() const
{
    return combobox_system->currentText();
}

// A name without data is logged and leaves the window open and the table untouched. Otherwise the
// points are written and the window closes; the writing returns no result, so the closing doesn't
// depend on it.
void VLESystemSelectWindow::on_confirm_clicked()
{
    const QString name = combobox_system->currentText();
    const auto it = vle_data.find(name);
    if (it == vle_data.end()) {
        core::get_logger(QStringLiteral("moudule_fig"))
            .warning(QStringLiteral("未找到系统 ") + name + QStringLiteral(" 的数据"));
        return;
    }
    set_vle_data_to_main_table(it->second.first);
    close();
}

// Gives the parent's table two rows and a column for each point: the 17 points of ethanol and
// water make 17 columns, the second with "0.019" over "0.17". Nothing happens when the parent is
// no FigMainWindow or has no table. A std::exception is logged and stops here, so it doesn't pass
// into Qt's signal handling.
void VLESystemSelectWindow::set_vle_data_to_main_table(const EquilibriumData& equilibrium_data)
{
    try {
        auto* tab = qobject_cast<FigMainWindow*>(parentWidget());
        if (!tab || !tab->ui || !tab->ui->tableWidget)
            return;
        QTableWidget* table = tab->ui->tableWidget;
        // Cleared before the test for points, so an empty set leaves blank cells while the table
        // keeps its size and headers.
        table->clearContents();
        if (equilibrium_data.empty())
            return;
        // setItem needs an existing cell, so the size is set before the loop fills it.
        table->setRowCount(2);
        table->setColumnCount(int(equilibrium_data.size()));
        for (size_t c = 0; c < equilibrium_data.size(); ++c) {
            table->setItem(0, int(c), new QTableWidgetItem(point_text(equilibrium_data[c].first)));
            table->setItem(1, int(c), new QTableWidgetItem(point_text(equilibrium_data[c].second)));
        }
        const int cols = table->columnCount();
        // The mode is set by column index, so the columns must exist by now; each then follows the
        // width of its contents.
        for (int c = 0; c < cols; ++c)
            table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    } catch (const std::exception& e) {
        core::get_logger(QStringLiteral("moudule_fig"))
            .error(QStringLiteral("设置VLE数据到表格时出错: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace graphical
