#pragma once
// A data folder of its own per test, and small builders of library trees.
#include "library/TemplateLibrary.h"
#include "model/ZqTemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QString u8(const char* s) { return QString::fromUtf8(s); }

// A template id of the library's format, numbered.
inline QString tid(int n) { return QStringLiteral("__%1__").arg(n, 32, 16, QLatin1Char('0')); }

// The built sample templates (target zqbp_samples).
inline QString samplesDir() { return QStringLiteral(ZQBP_BUILD_SAMPLES); }

inline void touch(const QString& path, const QByteArray& content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

inline TZqItem* addItem(TZqTemplate& t, int kind, const char* name)
{
    auto item = CreateItem(kind, true);
    item->SetNameRaw(u8(name));
    return t.AddItem(std::move(item));
}

// A template file with the six cheque fields (or without them).
inline void writeTemplateFile(const QString& path, bool chequeFields)
{
    TZqTemplate t;
    if (chequeFields) {
        addItem(t, itCombobox, "支票号码");
        addItem(t, itDate, "出票日期");
        addItem(t, itCombobox, "收款人");
        addItem(t, itEdit, "金额大写");
        addItem(t, itCurrency, "金额小写");
        addItem(t, itCombobox, "用途");
    } else {
        addItem(t, itEdit, "收款人");
    }
    t.SaveToFile(path);
}

class LibraryTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString folder() const { return tmp.path(); }
    QString file(const QString& name) const { return tmp.path() + u'/' + name; }
    QByteArray libraryBytes() const
    {
        QFile f(file(QStringLiteral("Templates.dat")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
