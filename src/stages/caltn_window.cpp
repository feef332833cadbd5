/*
 * Takes eight numbers from line edits, checks them, steps the plates with a CalSolution and shows
 * the outcome on a text board. A successful calculation stays in calsloution, which the docx and
 * plot handlers read, so they have something to save only after one has run. These three handlers
 * start the board afresh and turn exceptions into failure lines, because an exception must not
 * escape from a slot into Qt's event loop.
 */
#include "stages/caltn_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/board.h"
#include "core/logging.h"
#include "core/numbers.h"
#include "core/save_folder.h"

namespace stages {

namespace {

const QString kCaption = QStringLiteral("选择文件保存位置");

// fromStdString decodes UTF-8, so Chinese text carried in an exception reaches the board and the
// log intact.
QString what_text(const std::exception& e)
{
    return QString::fromStdString(e.what());
}

// A failure line on the board; the same words, with their cause, go to the tab's log.
void append_failure(QPlainTextEdit* board, const QString& text)
{
    core::get_logger(QStringLiteral("moudule_cal_tn")).error(text);
    core::board_append(board, core::stamped(core::status_text(core::kFailure, text)));
}

} // namespace

// The file dialog and the exit are held as replaceable members. The exit button's slot looks its
// member up at click time, so a replacement set after construction takes effect.
caltnMainWindow::caltnMainWindow()
    : QMainWindow(nullptr), ui(std::make_unique<theo_stage_ui::Ui_MainWindow>())
{
    save_path_chooser = [](QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) {
        return core::ask_save_path(parent, caption, dir, filter);
    };
    exit_program = [] {
        // At once, asking nothing: flush what the logs hold and leave without unwinding Qt.
        std::fflush(nullptr);
        // _Exit runs no atexit handlers or static destructors and need not flush stdio, hence the
        // explicit flush before it.
        std::_Exit(0);
    };
    // Must come before bind_signal(), which dereferences the buttons created here.
    ui->setupUi(this);
    ui_init();
    bind_signal();
}

caltnMainWindow::~caltnMainWindow() = default;

void caltnMainWindow::ui_init() {}

void caltnMainWindow::bind_signal()
{
    connect(ui->pushButton_cal, &QPushButton::clicked, this, [this] { on_cal_start(); });
    connect(ui->pushButton_savedocx, &QPushButton::clicked, this, [this] { on_savedocx(); });
    connect(ui->pushButton_savecurve, &QPushButton::clicked, this, [this] { on_plot(); });
    connect(ui->pushButton_exit, &QPushButton::clicked, this, [this] { exit_program(); });
}

// Zero enables the four buttons; any other mode disables them, so the 2 passed by on_cal_start()
// has no meaning of its own.
void caltnMainWindow::set_btn_is_disable(int mode)
{
    const bool disabled = mode != 0;
    ui->pushButton_cal->setDisabled(disabled);
    ui->pushButton_savedocx->setDisabled(disabled);
    ui->pushButton_savecurve->setDisabled(disabled);
    ui->pushButton_exit->setDisabled(disabled);
}

bool caltnMainWindow::is_number(const QString& s)
{
    return core::is_number(s);
}

// Gathers every problem it can find instead of stopping at the first, so the user can correct them
// in one go. A field that does not parse leaves its optional empty, and later rules that need it
// are skipped. Returns true only when nothing was found; otherwise the list goes to the board.
bool caltnMainWindow::check_data()
{
    // The order here fixes the index of each value: the bindings made from v, the names table and
    // the loop over the first three entries all rely on it.
    const struct {
        QLineEdit* edit;
        const char* message;
    } fields[] = {
        {ui->lineEdit_XF_LK, "进料组成中含有非数字(或空)"},
        {ui->lineEdit_XD_LK, "塔顶组成中含有非数字(或空)"},
        {ui->lineEdit_XW_LK, "塔底组成中含有非数字(或空)"},
        {ui->lineEdit_alpha, "平均相对挥发度中含有非数字(或空)"},
        {ui->lineEdit_distill_k, "精馏线斜率中含有非数字(或空)"},
        {ui->lineEdit_distill_b, "精馏线截距中含有非数字(或空)"},
        {ui->lineEdit_stripping_k, "提馏线斜率中含有非数字(或空)"},
        {ui->lineEdit_stripping_b, "提馏线截距中含有非数字(或空)"},
    };
    QStringList problems;
    std::optional<double> v[8];
    for (int i = 0; i < 8; ++i) {
        const QString text = fields[i].edit->text();
        if (is_number(text))
            v[i] = core::to_number(text);
        else
            problems << QString::fromUtf8(fields[i].message);
    }
    const auto& [xf, xd, xw, alpha, distill_k, distill_b, strip_k, strip_b] = v;

    bool compositions_in_order = false;
    if (xf && xd && xw) {
        // Comparing the count before and after tells whether these three rules added anything.
        // Equal values count as out of order. A NaN makes each comparison false and slips through
        // here; the finiteness rule below reports it.
        const qsizetype before = problems.size();
        if (*xf <= *xw)
            problems << QStringLiteral("轻组分xf不能小于等于xw");
        if (*xf >= *xd)
            problems << QStringLiteral("轻组分xf不能大于等于xd");
        if (*xw >= *xd)
            problems << QStringLiteral("轻组分xw不能大于等于xd");
        compositions_in_order = problems.size() == before;
    }

    // Stays empty when the lines have no crossing point, which switches off the later range rule
    // for it.
    std::optional<double> xe;
    if (distill_k && distill_b && strip_k && strip_b && alpha) {
        try {
            // For example, slopes 0.75 and 1.25 with intercepts 0.225 and -0.025 cross at x = 0.5,
            // y = 0.6. With α = 2.5 the equilibrium curve there is 1.25 / 1.75, about 0.714, so
            // the point lies below the curve and passes.
            const auto [e_x, e_y] =
                operating_lines_intersection(*distill_k, *distill_b, *strip_k, *strip_b);
            // Stored before the equilibrium call, so a zero denominator there does not lose the
            // crossing point for the range rule.
            xe = e_x;
            try {
                if (e_y >= equilibrium_y(*alpha, e_x))
                    problems << QStringLiteral("操作线与相平衡线相交（R≤Rmin）");
            } catch (const DivisionByZero&) {
                // Caught separately from the outer handler, so that a zero equilibrium denominator
                // is not reported as parallel lines.
                problems << QStringLiteral("操作线交点处相平衡方程的分母为零，请检查相对挥发度");
            }
        } catch (const DivisionByZero&) {
            problems << QStringLiteral("精馏线与提馏线斜率相等，两操作线没有交点");
        }
    }

    // Our own rules, numbered on after those above: values the model can step through.
    const char* const names[8] = {"进料组成xf", "塔顶组成xd", "塔底组成xw", "平均相对挥发度α",
                                  "精馏线斜率", "精馏线截距", "提馏线斜率", "提馏线截距"};
    // Empty optionals are passed over, since the parse loop has already reported those fields.
    for (int i = 0; i < 8; ++i) {
        if (v[i] && !std::isfinite(*v[i]))
            problems << QString::fromUtf8(names[i]) +
                            QStringLiteral("必须是有限的数值(不能是inf或nan)");
    }
    // Mole fractions; xw < xf < xd is left to the rules above.
    for (int i = 0; i < 3; ++i) {
        // Both bounds are exclusive, so 0 and 1 are refused. The finiteness test keeps an infinite
        // value from being reported twice.
        if (v[i] && std::isfinite(*v[i]) && !(*v[i] > 0.0 && *v[i] < 1.0))
            problems << QString::fromUtf8(names[i]) + QStringLiteral("必须大于0且小于1（摩尔分数）");
    }
    // At α = 1 vapour and liquid have the same composition, so stepping could not separate
    // anything.
    if (alpha && std::isfinite(*alpha) && *alpha <= 1.0)
        problems << QStringLiteral("平均相对挥发度α必须大于1");

    // Lines that meet outside xw..xd would step no rectifying plate, or no stripping plate.
    if (compositions_in_order && xe && (*xe < *xw || *xe > *xd))
        problems << QStringLiteral("操作线交点x坐标不在塔底组成xw与塔顶组成xd之间");

    // The stepping divides by a value that only the stepping itself reaches, and may end with no
    // plate at all; try it on inputs that pass everything else.
    if (problems.isEmpty()) {
        // The trial is a local object, so the result kept in calsloution is untouched by a check.
        // The price is that accepted inputs are stepped twice, here and in on_cal_start().
        try {
            CalSolution trial(*xf, *xd, *xw, *alpha, *distill_k, *distill_b, *strip_k, *strip_b);
            const int plates = trial.cal();
            if (plates <= 0)
                problems << QStringLiteral("逐板计算所得理论板数为%1块，第1块板已低于塔底组成xw，"
                                           "请检查组成、相对挥发度与操作线")
                                .arg(plates);
        } catch (const DivisionByZero&) {
            problems << QStringLiteral("逐板计算时相平衡方程的分母为零，请检查组成与相对挥发度");
        } catch (const PlateLimitExceeded&) {
            // The calculation itself reports this.
        }
    }

    if (problems.isEmpty())
        return true;
    core::board_calc_check_report(ui->plainTextEdit_display, problems);
    return false;
}

// Replaces the board's text, whereas append_failure() adds a line below what is already there.
void caltnMainWindow::report_calc_failure(const QString& why)
{
    core::get_logger(QStringLiteral("moudule_cal_tn")).error(QStringLiteral("计算失败：") + why);
    core::board_replace(ui->plainTextEdit_display,
                        core::stamped(core::status_text(core::kFailure,
                                                        QStringLiteral("计算失败：") + why)));
}

// Validates, builds a new CalSolution, steps it and prints the summary followed by the full step
// text. When the check fails, check_data() has already written the reasons, so nothing more is
// printed here.
void caltnMainWindow::on_cal_start()
{
    core::board_begin(ui->plainTextEdit_display);
    set_btn_is_disable(2);
    try {
        if (check_data()) {
            // Converts without testing again, because check_data() has just accepted the same
            // texts.
            auto value = [](QLineEdit* e) { return core::to_number(e->text()); };
            calsloution = std::make_unique<CalSolution>(
                value(ui->lineEdit_XF_LK), value(ui->lineEdit_XD_LK), value(ui->lineEdit_XW_LK),
                value(ui->lineEdit_alpha), value(ui->lineEdit_distill_k),
                value(ui->lineEdit_distill_b), value(ui->lineEdit_stripping_k),
                value(ui->lineEdit_stripping_b));
            // Taken before stepping, so the time shown is when the calculation began.
            const QString stamp = core::time_stamp();
            const int plates = calsloution->cal();
            const CalSolution& s = *calsloution;
            // The feed plate is counted in the stripping section, so it comes right after the last
            // rectifying plate: with 4 rectifying plates it is plate 5.
            core::board_replace(ui->plainTextEdit_display,
                                stamp + QStringLiteral("\n......✅计算完成！......\n") +
                                    QStringLiteral("理论板数(不包括再沸器)：") +
                                    QString::number(plates) + QStringLiteral("块,其中精馏段：") +
                                    QString::number(s.distill_stages) +
                                    QStringLiteral("块,提馏段(包括进料板、不包括再沸器)：") +
                                    QString::number(s.strip_stages) +
                                    QStringLiteral("块;进料板在第") +
                                    QString::number(s.distill_stages + 1) + QStringLiteral("块"));
            core::board_append(ui->plainTextEdit_display, QStringLiteral("\n计算过程如下：\n"));
            core::board_append(ui->plainTextEdit_display, s.cal_text);
        }
    } catch (const std::exception& e) {
        // A half-stepped result must not reach the plot or the document.
        calsloution.reset();
        report_calc_failure(what_text(e));
    } catch (...) {
        calsloution.reset();
        report_calc_failure(QStringLiteral("未知错误"));
    }
    // Reached after success, a failed check or a caught exception alike, so the buttons do not
    // stay disabled.
    set_btn_is_disable(0);
}

// Returns an empty string when the user cancels, and notes either outcome on the board. The
// dialog's parent is the top-level window that holds the central widget at that moment, which need
// not be this object when the page sits in another window's tabs.
QString caltnMainWindow::ask_save_path(const QString& proposed, const QString& filter)
{
    const QString path = save_path_chooser(ui->centralwidget->window(), kCaption, proposed, filter);
    core::board_append(ui->plainTextEdit_display,
                       path.isEmpty() ? core::status_text(core::kInfo, QStringLiteral("取消选择保存位置"))
                                      : core::status_text(core::kInfo, QStringLiteral("选择完成")));
    return path;
}

void caltnMainWindow::choose_jieti_save_path()
{
    // The dialog adds ".png" to a name typed without a suffix, before it asks about replacing.
    jieti_path = ask_save_path(QStringLiteral("阶梯图.png"), QStringLiteral("图形文件 (*.png)"));
}

void caltnMainWindow::choose_docx_save_path()
{
    docx_path = ask_save_path(QStringLiteral("逐板计算过程.docx"), QStringLiteral("WORD文档 (*.docx)"));
}

// Asks for the path first and only then looks for a result, so the dialog appears even when there
// is nothing to save.
void caltnMainWindow::on_savedocx()
{
    core::board_begin(ui->plainTextEdit_display);
    try {
        choose_docx_save_path();
        // Cancelled: ask_save_path() has already said so on the board.
        if (!docx_path || docx_path->isEmpty())
            return;
        if (calsloution && !calsloution->cal_text.isEmpty()) {
            const QString message = calsloution->write_to_docx(*docx_path);
            // Dropped only once the write has returned; an exception skips this and keeps the path
            // until the next choice overwrites it.
            docx_path.reset();
            core::board_append(ui->plainTextEdit_display,
                               core::stamped(core::status_text(core::kInfo, message)));
        } else {
            core::board_append(ui->plainTextEdit_display,
                               core::stamped(core::status_text(core::kInfo,
                                                               QStringLiteral("无计算结果可以保存"))));
        }
    } catch (const std::exception& e) {
        append_failure(ui->plainTextEdit_display, QStringLiteral("保存docx文件时出错: ") + what_text(e));
    } catch (...) {
        append_failure(ui->plainTextEdit_display, QStringLiteral("保存docx文件时出错: 未知错误"));
    }
}

// Follows the same steps as on_savedocx(), with a png as the target and plot_curve() doing the
// writing.
void caltnMainWindow::on_plot()
{
    core::board_begin(ui->plainTextEdit_display);
    try {
        choose_jieti_save_path();
        if (!jieti_path || jieti_path->isEmpty())
            return;
        if (calsloution && !calsloution->cal_text.isEmpty()) {
            // Drawn before the completion line is added, so a throw here leads to the failure line
            // alone.
            const QString result = calsloution->plot_curve(*jieti_path);
            jieti_path.reset();
            core::board_append(ui->plainTextEdit_display,
                               core::stamped(core::status_text(core::kSuccess,
                                                               QStringLiteral("绘制完成"))));
            core::board_append(ui->plainTextEdit_display, core::status_text(core::kInfo, result));
        } else {
            core::board_append(ui->plainTextEdit_display,
                               core::stamped(core::status_text(
                                   core::kInfo, QStringLiteral("无法绘制：无计算结果"))));
        }
    } catch (const std::exception& e) {
        // Drawing or writing failed: no completion line; the chosen path stays.
        append_failure(ui->plainTextEdit_display, QStringLiteral("绘制失败：") + what_text(e));
    } catch (...) {
        append_failure(ui->plainTextEdit_display, QStringLiteral("绘制失败：未知错误"));
    }
}

} // namespace stages
