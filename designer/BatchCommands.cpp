/*
 * Implements the designer's batch commands on the selected items. Each command that changes items
 * wraps its work in one doc.Edit call, so it forms a single undo step. TSetProp is a property
 * visitor: each selected item is handed it through VisitProps, and a field is overwritten only
 * when its name matches. takesDataSource picks the item kinds that carry a data source.
 */
#include "designer/BatchCommands.h"

#include "base/Error.h"
#include "base/Gbk.h"
#include "designer/PropertyDialogs.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "model/ZqSmallInputs.h"
#include "view/DesignDoc.h"

#include <QSet>
#include <cstring>

using zqv::TZqDesignDoc;

namespace {

class TSetProp : public TZqPropVisitor {
public:
    TSetProp(const char* name, const TPropValue& value) : m_name(name), m_value(value) {}
    void i32(const char* n, int& v) override
    {
        if (match(n))
            v = static_cast<int>(number());
    }
    void u8(const char* n, quint8& v) override
    {
        if (match(n))
            v = static_cast<quint8>(number());
    }
    void color(const char* n, quint32& v) override
    {
        if (match(n))
            v = static_cast<quint32>(number());
    }
    void real(const char* n, double& v) override
    {
        if (match(n))
            v = static_cast<double>(number());
    }
    void text(const char* n, QString& v) override
    {
        // A text field is set only when the value holds a string; an integer value leaves it
        // unchanged.
        if (match(n) && std::holds_alternative<QString>(m_value))
            v = std::get<QString>(m_value);
    }

private:
    // Matching compares the field name exactly, and Name never matches, so no item is renamed
    // through this visitor.
    bool match(const char* n) const { return std::strcmp(n, m_name) == 0 && std::strcmp(n, "Name") != 0; }
    // A string value given to a numeric field writes 0. Each numeric setter casts the int64 to its
    // field's type, so 300 into a u8 field stores 300 mod 256 = 44.
    std::int64_t number() const
    {
        return std::holds_alternative<std::int64_t>(m_value) ? std::get<std::int64_t>(m_value) : 0;
    }
    const char* m_name;
    // m_value is a reference, so a TSetProp must not outlive the value it was built from, as in
    // SetSelectedProp, where both live within one call.
    const TPropValue& m_value;
};

bool takesDataSource(const TZqItem* it)
{
    return it->Kind() == itEdit || it->Kind() == itCombobox || it->Kind() == itPostalCode;
}

} // namespace

void SelectSameClass(TZqDesignDoc& doc)
{
    // Does nothing unless exactly one item is selected.
    if (doc.SelectedCount() != 1)
        return;
    TZqItem* first = doc.SelectedItem(0);
    if (first->Kind() == itGrid)
        static_cast<TZQGridEx&>(*first).SelectCell(nullptr);
    TZqTemplate& t = doc.Template();
    for (int i = 0; i < t.ItemCount(); ++i)
        if (t.Item(i) != first && t.Item(i)->Kind() == first->Kind())
            doc.AddToSelection(t.Item(i));
    doc.RepaintNeeded(QRect());
}

void BatchRename(TZqDesignDoc& doc)
{
    if (doc.SelectedCount() < 2)
        throw zq::Error(QStringLiteral("请选择一个以上的同类打印项再执行本操作！"));
    const std::vector<TZqItem*> sel = doc.Selection();
    for (const TZqItem* it : sel)
        if (it->Kind() != sel[0]->Kind())
            throw zq::Error(QStringLiteral("执行本操作，只能选择相同类型的打印项！"));
    const QString base = sel[0]->Name();
    TZqTemplate& t = doc.Template();
    QSet<QString> taken;
    // Names are compared in ASCII lower case, so "A1" and "a1" count as taken by each other.
    for (int i = 0; i < t.ItemCount(); ++i)
        taken.insert(zq::asciiLower(t.Item(i)->Name()));
    auto rename = [](TZqItem* it, const QString& name) {
        if (it->Kind() == itPicture)
            it->SetNameRaw(name); // no formula reads a picture
        else
            it->SetName(name);
    };
    doc.Edit(QStringLiteral("重命名"), [&] {
        // serial keeps rising across items, so each temporary name is new, and any number whose
        // name is already taken is skipped.
        int serial = 0;
        for (TZqItem* it : sel) {
            QString tmp;
            do
                tmp = QStringLiteral("\u3007重命名%1").arg(++serial);
            while (taken.contains(zq::asciiLower(tmp)));
            taken.insert(zq::asciiLower(tmp));
            rename(it, tmp);
        }
        // Second pass: with every selected item on a temporary name, base + 1, base + 2, ... can
        // be given. E.g. selecting A then A1 turns A into A1 and A1 into A2, and two items never
        // share A1 at any moment.
        for (size_t i = 0; i < sel.size(); ++i) {
            rename(sel[i], base + QString::number(i + 1));
            doc.RepaintItem(sel[i]);
        }
    });
}

void SetSelectedProp(TZqDesignDoc& doc, const QString& undoText, const char* name, const TPropValue& value)
{
    doc.Edit(undoText, [&] {
        TSetProp v(name, value);
        for (TZqItem* it : doc.Selection()) {
            it->VisitProps(v);
            doc.RepaintItem(it);
        }
    });
}

void SetSelectedChecked(TZqDesignDoc& doc, bool checked)
{
    doc.Edit(QStringLiteral("复选框选择状态"), [&] {
        for (TZqItem* it : doc.Selection())
            if (it->Kind() == itCheck) {
                static_cast<TZqCheck&>(*it).SetChecked(checked);
                doc.RepaintItem(it);
            }
    });
}

void SetSelectedDataSource(TZqDesignDoc& doc, const QString& table, const QString& field)
{
    doc.Edit(QStringLiteral("设置数据源"), [&] {
        for (TZqItem* it : doc.Selection())
            if (takesDataSource(it)) {
                it->DataSourceTable = table;
                it->DataSourceField = field;
            }
    });
}

void SetSelectedDataSourceGroup(TZqDesignDoc& doc, const QString& group, bool increment)
{
    doc.Edit(QStringLiteral("设置数据源编组"), [&] {
        // n counts only the items whose group is set, so skipped kinds leave no gap: group " G "
        // with increment gives G1, G2.
        int n = 0;
        for (TZqItem* it : doc.Selection())
            if (takesDataSource(it))
                it->Group = increment ? group.trimmed() + QString::number(++n) : group.trimmed();
    });
}

void ClearSelectedStorage(TZqDesignDoc& doc)
{
    doc.Edit(QStringLiteral("清除存储选项"), [&] {
        for (TZqItem* it : doc.Selection())
            if (it->IsInput()) {
                it->SubTblName.clear();
                it->SubTblFldName.clear();
                it->SubTblRowNo = -1;
            }
    });
}

void SetSelectedNumStyle(TZqDesignDoc& doc, const TNumStyleModel& style)
{
    doc.Edit(QStringLiteral("设置编辑框数字处理方式"), [&] {
        for (TZqItem* it : doc.Selection())
            if (it->Kind() == itEdit) {
                style.ApplyTo(static_cast<TZqEdit&>(*it));
                doc.RepaintItem(it);
            }
    });
}
