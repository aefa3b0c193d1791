#pragma once
// The bill the print benchmarks print: an A4 delivery note of eight text
// edits (wrapped and shrunk to fit, the edit's default) and a Code 39 barcode,
// with the values of its pages.
#include "model/ZqBarcode.h"
#include "model/ZqEdit.h"
#include "model/ZqTemplate.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"

#include <QString>
#include <iterator>

namespace billbench {

constexpr int kPages = 1000;

struct Box {
    const char16_t* name;
    int x, y, w, h;
    int fontSize; // points, negative as the edit stores it
};
// An A4 delivery note: 794 x 1123 template pixels.
constexpr Box kBoxes[] = {
    {u"收货单位", 120, 100, 300, 40, -12}, {u"地址", 120, 150, 400, 40, -10}, {u"电话", 120, 200, 200, 24, -10},
    {u"货物", 120, 240, 500, 60, -10},     {u"金额", 520, 100, 200, 30, -14}, {u"日期", 520, 200, 160, 24, -10},
    {u"备注", 120, 320, 560, 60, -10},     {u"单号", 520, 150, 200, 24, -10},
};
// The Code 39 barcode under them, carrying the order number (valueOf(7, page)).
constexpr Box kBarcode = {u"条码", 120, 420, 320, 80, 0};

inline QString valueOf(int box, int page)
{
    switch (box) {
    case 0: return QStringLiteral("第%1电子科技有限公司").arg(page % 37 + 1);
    case 1: return QStringLiteral("碧波路%1号%2室").arg(page % 900 + 100).arg(page % 50 + 200);
    case 2: return QStringLiteral("021-5888%1").arg(1000 + page % 9000);
    case 3: return QStringLiteral("复印纸%1箱，中性笔%2支").arg(page % 20 + 1).arg(page % 100 + 10);
    case 4: return QStringLiteral("¥%1.%2").arg(1000 + page * 37 % 90000).arg(page % 100, 2, 10, QChar(u'0'));
    case 5:
        return QStringLiteral("2026-%1-%2")
            .arg(page % 12 + 1, 2, 10, QChar(u'0'))
            .arg(page % 28 + 1, 2, 10, QChar(u'0'));
    case 6: return QStringLiteral("收货后三日内核对，第%1批").arg(page + 1);
    default: return QStringLiteral("SO%1").arg(page % 1000000, 6, 10, QChar(u'0'));
    }
}

inline void makeBill(TZqTemplate& t)
{
    t.TempWidth = 794;
    t.TempHeight = 1123;
    for (const Box& b : kBoxes) {
        auto it = CreateItem(itEdit, true);
        it->SetNameRaw(QString::fromUtf16(b.name));
        it->XPos = b.x;
        it->YPos = b.y;
        it->Width = b.w;
        it->Height = b.h;
        static_cast<TZqEdit*>(t.AddItem(std::move(it)))->FontSize = b.fontSize;
    }
    auto bc = CreateItem(itBarcod, true);
    bc->SetNameRaw(QString::fromUtf16(kBarcode.name));
    bc->XPos = kBarcode.x;
    bc->YPos = kBarcode.y;
    bc->Width = kBarcode.w;
    bc->Height = kBarcode.h;
    auto* barcode = static_cast<TZqBarcode*>(t.AddItem(std::move(bc)));
    barcode->Typ = zq::bcCode39;
}

// The print scheme both benchmarks print with: the PDF target, A4 portrait.
inline zq::PrintScheme pdfA4Scheme()
{
    zq::PrintScheme s;
    s.PrinterName = QString::fromUtf16(zqp::kPdfTarget);
    s.AutoPaper = false;
    s.PaperName = QStringLiteral("A4");
    s.Orientation = 1;
    s.FeedPosition = 1;
    return s;
}

} // namespace billbench
