/*
 * Creates the sample customer table on a first run. When no preset table of that name exists yet,
 * it registers the table, adds its five text columns and inserts four customers, all within one
 * db.transaction call.
 */
#include "SamplePresets.h"

#include "PresetData.h"

namespace zq {

void InstallSampleCustomers(Database& db)
{
    const QString table = QString::fromUtf16(kSampleCustomerTable);
    // Names are compared as IsPresetTable compares them, so an existing table, its columns and its
    // rows are never touched.
    if (IsPresetTable(db, table))
        return;
    struct Customer {
        const char16_t *name, *address, *postcode, *bank, *account;
    };
    static constexpr Customer kCustomers[] = {
        {u"杭州西湖文具有限公司", u"杭州市西湖区文三路 388 号", u"310012", u"中国工商银行杭州文三路支行",
         u"1202020409900012345"},
        {u"上海浦江贸易有限公司", u"上海市黄浦区中山东一路 12 号", u"200002", u"中国银行上海外滩支行",
         u"45635870123456789012"},
        {u"北京华联办公用品有限公司", u"北京市海淀区中关村大街 27 号", u"100080", u"中国建设银行北京中关村支行",
         u"11001020304050607080"},
        {u"广州珠江物流有限公司", u"广州市天河区体育西路 103 号", u"510620", u"招商银行广州天河支行",
         u"020900112233445"},
    };
    const QString columns[] = {QStringLiteral("名称"), QStringLiteral("地址"), QStringLiteral("邮编"),
                               QStringLiteral("开户行"), QStringLiteral("账号")};
    db.transaction([&] {
        // The table and its columns have to exist before the inserts below name them.
        CreatePresetTable(db, table);
        for (const QString& c : columns)
            AddPresetColumn(db, table, c, TPresetColumnType::Text);
        // Each row binds its five texts by column name, in the order of `columns`.
        for (const Customer& c : kCustomers)
            db.insert(table, {{columns[0], QString::fromUtf16(c.name)},
                              {columns[1], QString::fromUtf16(c.address)},
                              {columns[2], QString::fromUtf16(c.postcode)},
                              {columns[3], QString::fromUtf16(c.bank)},
                              {columns[4], QString::fromUtf16(c.account)}});
    });
}

} // namespace zq
