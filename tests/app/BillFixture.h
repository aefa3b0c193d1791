#pragma once
// A fresh data folder with a small bill template: a serial number, a date, an
// amount that only an administrator may fill in, and a plain edit.
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "model/ZqDate.h"
#include "model/ZqEdit.h"
#include "model/ZqSNEdit.h"
#include "model/ZqTemplate.h"
#include "store/DataFolder.h"
#include "store/Database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace apptest {

inline std::string str(const QString& s) { return s.toStdString(); }

template <class T>
T* addItem(TZqTemplate& t, int kind, const QString& name, int y)
{
    std::unique_ptr<TZqItem> item = CreateItem(kind, true);
    item->SetNameRaw(name);
    item->SetBounds({40, y}, 200, 30);
    return static_cast<T*>(t.AddItem(std::move(item)));
}

// The bill: "单号" (serial), "日期" (date), "金额" (admin only), "备注".
inline void writeBill(const QString& file, bool daily = false, bool dateWithTime = false)
{
    TZqTemplate t;
    t.TempWidth = 600;
    t.TempHeight = 300;
    addItem<TZqSNEdit>(t, itSNEdit, QStringLiteral("单号"), 20)->NewForDay = daily ? 1 : 0;
    addItem<TZqDate>(t, itDate, QStringLiteral("日期"), 60)->IncludeTime = dateWithTime ? 1 : 0;
    addItem<TZqEdit>(t, itEdit, QStringLiteral("金额"), 100)->Additional = QStringLiteral("{录入权限:仅系统管理员}");
    addItem<TZqEdit>(t, itEdit, QStringLiteral("备注"), 140);
    t.SaveToFile(file);
}

// A data folder of its own with the empty database; "now" fixed at 2024-05-10 09:30.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/Data");
        qputenv("ZQBP_DATA", folder.toUtf8());
        zq::closeDataConnection();
        zq::prepareDataFolder();
        zq::setClock(&clock);
    }
    void TearDown() override
    {
        zq::setClock(nullptr);
        zq::closeDataConnection();
        qunsetenv("ZQBP_DATA");
    }
    QString file(const QString& name) const { return folder + u'/' + name; }

    QTemporaryDir dir;
    QString folder;
    zq::FixedClock clock{zq::encodeDate(2024, 5, 10) + 9.5 / 24};
    const QDate today{2024, 5, 10};
};

} // namespace apptest
