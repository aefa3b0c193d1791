// Pictures of the inspector beside the design surface: the invoice sample with
// an edit selected over the detail-invoice sample with its grid selected, a
// merged head range and the grid toolbar (OUT.png); the cheque sample with its
// amount boxes selected (OUT-amount.png). Run offscreen.
#include "designer/ui/GridToolbar.h"
#include "designer/ui/PropertySheet.h"
#include "model/TemplateJson.h"
#include "model/ZqGrid.h"
#include "platform/Fonts.h"
#include "view/ZqWnd.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

namespace {

// Builds one screenshot panel: a design window and a 330 px wide inspector side by side, loaded
// from a sample, with one item selected.
struct Panel {
    QWidget box;
    TZqWnd* wnd = nullptr;
    TframeInsp* insp = nullptr;
    Panel(const char* sample, const char* item, QSize size)
    {
        // ZQBP_SOURCE_DIR must be defined when building, because sample paths are resolved from
        // the source tree. An unreadable sample aborts the program.
        QFile f(QStringLiteral(ZQBP_SOURCE_DIR "/samples/") + QString::fromLatin1(sample));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("sample unreadable");
        TZqTemplate t;
        TemplateFromJson(f.readAll(), t);
        auto* layout = new QHBoxLayout(&box);
        layout->setContentsMargins(0, 0, 0, 0);
        wnd = new TZqWnd(&box);
        // The template parsed from JSON reaches the window through SaveToStream and
        // LoadFromStream.
        wnd->LoadFromStream(t.SaveToStream());
        insp = new TframeInsp(wnd->Document(), nullptr, &box);
        insp->setFixedWidth(330);
        layout->addWidget(wnd, 1);
        layout->addWidget(insp);
        box.resize(size);
        box.show();
        (void)QTest::qWaitForWindowExposed(&box);
        wnd->Document().SelectOnly(wnd->Template().GetItemByName(QString::fromUtf8(item)));
        QApplication::processEvents();
    }
    void selectRow(const char* group, const char* row)
    {
        // Clicks 20 px right of the splitter, in the middle of the row's line, which opens the
        // value editor of that row.
        const int line = insp->LineOf(QString::fromUtf8(group), QString::fromUtf8(row));
        QTest::mouseClick(insp->ListArea(), Qt::LeftButton, {},
                          QPoint(insp->SplitterPos() + 20, line * insp->RowHeight() + insp->RowHeight() / 2));
        QApplication::processEvents();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_designer_property_sheet_shot OUT");
    const QString out = QString::fromLocal8Bit(argv[1]);

    Panel edit("invoice.json", "购货单位", QSize(1080, 560));
    edit.selectRow("显示", "水平对齐");

    Panel grid("detail-invoice.json", "明细", QSize(1080, 560));
    auto* g = static_cast<TZQGridEx*>(grid.wnd->Template().GetItemByName(QStringLiteral("明细")));
    // Selects rows 1 to 2 of column 0 and merges them. The program prints afterwards whether cell
    // (2, 0) gained a master.
    g->SelectRange(1, 0, 2, 0, false);
    grid.insp->GridBar()->Run(zqd::TGridCmd::Merge);
    grid.selectRow("杂项", "名称");

    const QPixmap a = edit.box.grab(), b = grid.box.grab();
    // Stacks the two grabs with a 6 px dark gray gap. The image takes its width from the first
    // grab.
    QImage both(a.width(), a.height() + b.height() + 6, QImage::Format_RGB32);
    both.fill(Qt::darkGray);
    {
        QPainter p(&both);
        p.drawPixmap(0, 0, a);
        p.drawPixmap(0, a.height() + 6, b);
    }
    both.save(out + QStringLiteral(".png"));

    Panel amount("cheque.json", "金额", QSize(1080, 600));
    amount.selectRow("显示", "字体");
    amount.box.grab().save(out + QStringLiteral("-amount.png"));
    std::printf("grid merged: %d\n", g->Cell(2, 0)->Master != nullptr);
    return 0;
}
