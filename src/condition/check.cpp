#include "condition/check.h"

#include "condition/column_layout.h"
#include "condition/derived.h"
#include "condition/nozzles.h"
#include "condition/tab_state.h"
#include "core/board.h"
#include "core/numbers.h"

#include <QSet>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace condition {

bool has_duplicates(const QStringList& lst)
{
    return QSet<QString>(lst.begin(), lst.end()).size() < lst.size();
}

namespace {

struct Nozzle {
    QString name; // "N1"
    QString outer, wall, dn;
};

// A plate number as the drawing reads it.
std::optional<long long> whole_number(const QString& item)
{
    return core::parse_int(item);
}

// The items as the drawing reads them: a whole number by its value ("１０" and "10" are one
// plate), anything else by its text.
QStringList plate_keys(const QStringList& items)
{
    QStringList keys;
    for (const QString& item : items) {
        const auto plate = whole_number(item);
        keys << (plate ? QString::number(*plate) : item);
    }
    return keys;
}

bool has_flange(const QString& dn_text)
{
    const auto dn = core::parse_number(dn_text);
    if (!dn || !std::isfinite(*dn))
        return false;
    try {
        falan_sheet(*dn);
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

// The list's items joined into one text for the number test. A sign opening an item counts as
// it does on the first one: "3,10,-17" is a list of whole numbers like "-450", and its negative
// plate gets the range rule's message, not the one for characters that are no digits.
QString number_form(const QStringList& items)
{
    QString form;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        const bool sign = i > 0 && (item.startsWith(QLatin1Char('-')) || item.startsWith(QLatin1Char('+')));
        form += sign ? item.mid(1) : item;
    }
    return form;
}

std::optional<double> finite_number(const QString& text)
{
    const auto v = core::parse_number(text);
    if (v && std::isfinite(*v))
        return v;
    return std::nullopt;
}

} // namespace

std::optional<SheetFit> form_sheet_fit(Ui* ui)
{
    const auto HT = finite_number(ui->lineEdit_HT->text());
    const auto HD = finite_number(ui->lineEdit_HD->text());
    const auto HW = finite_number(ui->lineEdit_HB->text());
    const auto HF = finite_number(ui->comboBox_HF->currentText());
    const auto HR = finite_number(ui->comboBox_HR->currentText());
    const auto Ha = finite_number(ui->lineEdit_H2->text());
    const auto H1 = finite_number(ui->lineEdit_H1->text());
    if (!HT || !HD || !HW || !HF || !HR || !Ha || !H1)
        return std::nullopt;
    ColumnParameters p{};
    p.HT = *HT, p.HD = *HD, p.HW = *HW, p.HF = *HF, p.HR = *HR, p.Ha = *Ha, p.H1 = *H1;
    p.NP = ui->spinBox_NP->value();
    p.SR = ui->spinBox_NR->value();
    p.sheet_size = ui->comboBox_sheetsize->currentText();
    // The davit as the drawing will draw it; without a row (or a diameter) the drawing cannot
    // start at all, and the column alone is told.
    p.checkBox_IF_noDZ_isChecked = true;
    if (!ui->checkBox_IF_noDZ->isChecked()) {
        const auto D = finite_number(ui->comboBox_D->currentText());
        try {
            if (D) {
                p.david_size = get_david_size(ui);
                p.D = *D;
                p.checkBox_IF_noDZ_isChecked = false;
            }
        } catch (const std::exception&) {
        }
    }
    try {
        return sheet_fit_of(p);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

void check_data(Ui* ui)
{
    QStringList problems;
    auto rule = [&problems](bool fires, const QString& message) {
        if (fires)
            problems << message;
    };
    auto value = [](const QString& text) { return *core::parse_number(text); };

    const QString HT = ui->lineEdit_HT->text();
    const QString HD = ui->lineEdit_HD->text();
    const QString HB = ui->lineEdit_HB->text();
    const QString H2 = ui->lineEdit_H2->text();
    const QString plates = ui->lineEdit_RK_FBU->text();
    const Nozzle nozzles[] = {
        {"N1", ui->lineEdit_tubeN1_DO->text(), ui->lineEdit_tubeN1_Th->text(), ui->comboBox_tubeN1_DN->currentText()},
        {"N2", ui->lineEdit_tubeN2_DO->text(), ui->lineEdit_tubeN2_Th->text(), ui->comboBox_tubeN2_DN->currentText()},
        {"N3", ui->lineEdit_tubeN3_DO->text(), ui->lineEdit_tubeN3_Th->text(), ui->comboBox_tubeN3_DN->currentText()},
        {"N4", ui->lineEdit_tubeN4_DO->text(), ui->lineEdit_tubeN4_Th->text(), ui->comboBox_tubeN4_DN->currentText()},
        {"N5", ui->lineEdit_tubeN5_DO->text(), ui->lineEdit_tubeN5_Th->text(), ui->comboBox_tubeN5_DN->currentText()},
    };
    const int NP = ui->spinBox_NP->value();
    const int NF = ui->spinBox_NF->value();
    const int NR = ui->spinBox_NR->value();
    // The combo boxes hold number texts only.
    const double D = value(ui->comboBox_D->currentText());
    const double HF = value(ui->comboBox_HF->currentText());
    const double HR = value(ui->comboBox_HR->currentText());

    const bool ht_ok = core::is_number(HT);
    const bool hd_ok = core::is_number(HD);
    const bool hb_ok = core::is_number(HB);
    const bool h2_ok = core::is_number(H2);
    const QStringList items = QString(plates).replace(QStringLiteral("，"), QStringLiteral(",")).split(QLatin1Char(','));
    const bool list_ok = core::is_number(number_form(items));
    const QStringList keys = plate_keys(items);

    rule(!ht_ok, QStringLiteral("塔板间距HT中含有非数字(或空)"));
    rule(!hd_ok, QStringLiteral("塔顶空间HD中含有非数字(或空)"));
    rule(!hb_ok, QStringLiteral("塔底空间HB中含有非数字(或空)"));
    rule(!h2_ok, QStringLiteral("裙座高度H2中含有非数字(或空)"));
    rule(!list_ok, QStringLiteral("人孔/手孔分布中含有除','的非数字(或空)"));
    for (const Nozzle& n : nozzles) {
        rule(!core::is_number(n.outer), QStringLiteral("接管%1外径中含有非数字(或空)").arg(n.name));
        rule(!core::is_number(n.wall), QStringLiteral("接管%1壁厚中含有非数字(或空)").arg(n.name));
    }
    rule(ht_ok && value(HT) <= 90, QStringLiteral("塔板间距HT过小，注：软件中长度单位均为mm"));
    rule(hd_ok && value(HD) <= 100, QStringLiteral("塔顶空间HD过小，注：软件中长度单位均为mm"));
    rule(hb_ok && value(HB) <= 100, QStringLiteral("塔底空间HB过小，注：软件中长度单位均为mm"));
    rule(h2_ok && value(H2) <= 100, QStringLiteral("裙座高度H2过小，注：软件中长度单位均为mm"));
    rule(ht_ok && HF < value(HT), QStringLiteral("进料口板间距HF不能小于塔板间距HT"));
    if (list_ok) {
        rule(items.size() != NR, QStringLiteral("人孔/手孔分布的塔板序号数与人孔/手孔数NR不一致"));
        rule(!keys.contains(QString::number(NF)),
             QStringLiteral("进料板处必须开人孔/手孔，孔的塔板分布序号需包括进料板序号NF"));
        rule(keys.contains(QStringLiteral("1")),
             QStringLiteral("第1块板通常不设人孔，孔的塔板分布序号不能包含：1，建议修改到：2"));
        rule(has_duplicates(keys), QStringLiteral("人孔/手孔分布的塔板序号数中含有重复值"));
    }
    rule(ht_ok && HR < value(HT), QStringLiteral("设置人孔/手孔处板间距HR不能小于塔板间距HT"));
    rule(NP < NF, QStringLiteral("进料板的位置NF不能大于实际塔板数NP"));
    for (const Nozzle& n : nozzles) {
        rule(core::is_number(n.outer) && core::is_number(n.wall) && value(n.wall) > value(n.outer) / 2,
             QStringLiteral("接管%1的壁厚不能大于外半径").arg(n.name));
    }

    // Inputs the rules above let through but the drawing cannot use.
    auto finite = [&](const QString& text, const QString& field) {
        rule(core::is_number(text) && !std::isfinite(value(text)),
             field + QStringLiteral("必须是有限的数值(不能是inf或nan)"));
    };
    finite(HT, QStringLiteral("塔板间距HT"));
    finite(HD, QStringLiteral("塔顶空间HD"));
    finite(HB, QStringLiteral("塔底空间HB"));
    finite(H2, QStringLiteral("裙座高度H2"));
    for (const Nozzle& n : nozzles) {
        finite(n.outer, QStringLiteral("接管%1外径").arg(n.name));
        finite(n.wall, QStringLiteral("接管%1壁厚").arg(n.name));
    }
    if (list_ok) {
        // Plate "1" has its own rule above.
        QStringList bad;
        for (const QString& item : items) {
            const auto plate = whole_number(item);
            if (plate == 1)
                continue;
            if (!plate || *plate < 2 || *plate > NP)
                bad << (item.isEmpty() ? QStringLiteral("(空)") : item);
        }
        rule(!bad.isEmpty(),
             QStringLiteral("人孔/手孔分布的塔板序号须为2到实际塔板数NP之间的整数，不符合的有：") +
                 bad.join(QStringLiteral("、")));
    }
    for (const Nozzle& n : nozzles) {
        rule(!has_flange(n.dn),
             QStringLiteral("接管%1的公称直径DN%2没有对应的法兰尺寸，无法绘制").arg(n.name, n.dn));
    }
    for (const Nozzle& n : nozzles) {
        rule(core::is_number(n.outer) && std::isfinite(value(n.outer)) && value(n.outer) > D,
             QStringLiteral("接管%1外径不能大于塔径D").arg(n.name));
    }
    auto positive = [&](const QString& text) {
        return !core::is_number(text) || !std::isfinite(value(text)) || value(text) > 0;
    };
    for (const Nozzle& n : nozzles) {
        rule(!positive(n.outer), QStringLiteral("接管%1外径必须大于0").arg(n.name));
        rule(!positive(n.wall), QStringLiteral("接管%1壁厚必须大于0").arg(n.name));
    }
    // A wall of exactly the outer radius leaves the pipe without a bore; a thicker one has its
    // own message above.
    for (const Nozzle& n : nozzles) {
        const auto outer = finite_number(n.outer), wall = finite_number(n.wall);
        rule(outer && wall && *outer > 0 && *wall == *outer / 2,
             QStringLiteral("接管%1的壁厚不能等于外半径(管子没有内孔)").arg(n.name));
    }
    // N1 is the bottom outlet pipe: the inner wall of its bend has the radius (D/2 - N1)/2.
    // Wider than D has its own text above.
    {
        const QString& n1 = nozzles[0].outer;
        rule(core::is_number(n1) && std::isfinite(value(n1)) && value(n1) >= D / 2 && value(n1) <= D,
             QStringLiteral("接管N1(塔底出料管)外径须小于塔半径D/2，否则无法绘制其弯头"));
    }

    bool all_default = true;
    for (const Nozzle& n : nozzles)
        all_default = all_default && n.dn == QStringLiteral("10");
    // Notes are no problems: the drawing still goes ahead (a column too tall for its sheet at 1:50).
    QStringList notes;
    if (all_default)
        notes << QStringLiteral("    ") + core::kWarning + QStringLiteral("提示：接管的公称直径均为默认值,请确认");
    if (const auto fit = form_sheet_fit(ui); fit && !fit->fits)
        notes << QStringLiteral("    ") + core::kWarning + QStringLiteral("提示：") + sheet_fit_warning(*fit);
    const QString prompt = notes.join(QLatin1Char('\n'));

    tab_state().is_data_right = problems.isEmpty();
    core::board_replace(ui->plainTextEdit_messageboard, core::drawing_check_report(problems, prompt));
}

} // namespace condition
