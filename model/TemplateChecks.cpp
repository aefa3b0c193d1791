/*
 * Per-kind tables for naming new items, plus the cheque-template rules. kNamePrefix is indexed by
 * item kind, so its order follows the kind numbering. NewItemName counts up from 1 until the
 * prefix plus the number is free. CheckChequeTemplate looks only at kinds that carry names and
 * matches names exactly. It reports the first wrong kind met in item order, or else the first
 * missing field in table order.
 */
#include "model/TemplateChecks.h"

#include "base/Gbk.h"
#include "model/ZqTemplate.h"

#include <QSet>
#include <array>

namespace {

const char16_t* const kNamePrefix[] = {u"线",       u"矩形",     u"标签",   u"编辑框", u"选择框",
                                       u"日期框",   u"金额明细", u"条码",   u"图片",   u"密码框",
                                       u"大写金额", u"核选框",   u"邮编框", u"序号框", u"表格"};

struct ChequeField {
    const char16_t* name;
    int kind;
    const char16_t* wrongKind;
    const char16_t* missing;
};

// Each row gives a required name, its kind, and the messages for a wrong kind and for a missing
// item; the row order decides which missing field is reported first.
const std::array<ChequeField, 6> kChequeFields = {{
    {u"支票号码", itCombobox, u"支票号码部件必须是组合框", u"缺少支票号码部件"},
    {u"出票日期", itDate, u"出票日期部件必须是日期框", u"缺少出票日期部件"},
    {u"收款人", itCombobox, u"收款人部件必须是组合框", u"缺少收款人部件"},
    {u"金额大写", itEdit, u"金额大写部件必须是编辑框", u"缺少金额大写部件"},
    {u"金额小写", itCurrency, u"金额小写部件必须是小写金额框", u"缺少金额小写部件"},
    {u"用途", itCombobox, u"用途部件必须是组合框", u"缺少用途部件"},
}};

} // namespace

QString NewItemName(const TZqTemplate& tpl, int kind)
{
    if (kind < 0 || kind >= int(std::size(kNamePrefix)))
        return {};
    QSet<QString> taken;
    for (int i = 0; i < tpl.ItemCount(); ++i)
        taken.insert(zq::asciiLower(tpl.Item(i)->Name()));
    const QString prefix = QString::fromUtf16(kNamePrefix[kind]);
    // The loop ends because the template holds finitely many names; with 标签1 and 标签2 taken, the
    // kind whose prefix is 标签 gets 标签3.
    for (qint64 n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!taken.contains(zq::asciiLower(name)))
            return name;
    }
}

bool CheckChequeTemplate(const TZqTemplate& tpl, QString& message)
{
    std::array<bool, kChequeFields.size()> found{};
    for (int i = 0; i < tpl.ItemCount(); ++i) {
        const TZqItem* item = tpl.Item(i);
        if (!KindCarriesName(item->Kind()))
            continue;
        for (size_t f = 0; f < kChequeFields.size(); ++f) {
            // Names compare exactly here, unlike the case-insensitive comparison in NewItemName.
            if (item->Name() != QString::fromUtf16(kChequeFields[f].name))
                continue;
            if (item->Kind() != kChequeFields[f].kind) {
                // A wrong kind ends the check at once, even if another item with the same name has
                // the right kind.
                message = QString::fromUtf16(kChequeFields[f].wrongKind);
                return false;
            }
            found[f] = true;
        }
    }
    for (size_t f = 0; f < kChequeFields.size(); ++f) {
        if (!found[f]) {
            message = QString::fromUtf16(kChequeFields[f].missing);
            return false;
        }
    }
    message.clear();
    return true;
}

bool KindCarriesName(int kind)
{
    switch (kind) {
    case itEdit:
    case itSNEdit:
    case itCombobox:
    case itDate:
    case itCurrency:
    case itBarcod:
    case itPicture:
    case itPassword:
    case itUpperCurrency:
    case itCheck:
    case itPostalCode: return true;
    default: return false;
    }
}
