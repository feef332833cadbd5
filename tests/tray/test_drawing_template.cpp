// The tray template as the build writes it: what the tray drawing asks of it, and no more.

#include "tray/tray_geometry.h"

#include "cad/dxf/dxf.h"

#include <QtTest>

class TestDrawingTemplate : public QObject {
    Q_OBJECT

    cad::model::Drawing dwg_;

private slots:
    void initTestCase() { dwg_ = cad::dxf::load_dxf(QStringLiteral(TESMORAK_RUN_DIR "/korpe/c-tb.dxf")); }

    // One style per factor the tray can choose, each with the factor as its linear factor.
    void dimension_styles()
    {
        QStringList names;
        for (const auto& s : dwg_.dim_styles)
            if (s.name != QLatin1String("Standard"))
                names.append(s.name);
        QStringList expected;
        for (int n : tray::kScaleFactors) {
            expected.append(tray::tb_dimension_style_name(n));
            const int i = dwg_.find_dim_style(expected.last());
            QVERIFY2(i >= 0, qPrintable(expected.last()));
            QCOMPARE(dwg_.dim_styles[i].linear_factor, double(n));
            QCOMPARE(dwg_.dim_styles[i].text_style, QStringLiteral("CJK"));
        }
        QCOMPARE(names, expected);
    }

    void layers_and_styles()
    {
        for (const QString& name : {tray::kOutlineLayer, tray::kThinLayer, tray::kCentreLayer,
                                    tray::kDimensionLayer, QStringLiteral("文本")})
            QVERIFY2(dwg_.find_layer(name) >= 0, qPrintable(name));
        QCOMPARE(dwg_.layers[dwg_.find_layer(tray::kCentreLayer)].linetype, QStringLiteral("CENTER"));
        QVERIFY(dwg_.find_text_style(QStringLiteral("CJK")) >= 0);
    }

    // The four frames hold the scale placeholder exactly once; model space starts empty.
    void frames()
    {
        QStringList blocks;
        for (const auto& b : dwg_.blocks)
            if (!b.name.startsWith('*'))
                blocks.append(b.name);
        QCOMPARE(blocks, (QStringList{"TBC1", "TBC2", "TBC3", "TBC4"}));
        for (const QString& name : blocks) {
            const auto& e = dwg_.blocks[dwg_.find_block(name)].entities;
            int placeholders = 0;
            for (const auto& t : e.texts)
                placeholders += t.text.contains(QLatin1String("factor"));
            QCOMPARE(placeholders, 1);
        }
        QCOMPARE(dwg_.blocks[cad::model::Drawing::kModel].entities.live, std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestDrawingTemplate)
#include "test_drawing_template.moc"
