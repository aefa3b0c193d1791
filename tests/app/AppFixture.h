#pragma once
// A data folder of its own per test: a copy of one freshly made database (its
// administrator's password hash is slow on purpose) and an empty settings file.
#include "store/Database.h"
#include "store/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        master = new QTemporaryDir;
        zq::Database::create(master->filePath(QStringLiteral("Data.db")));
    }
    static void TearDownTestSuite()
    {
        delete master;
        master = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(master->filePath(QStringLiteral("Data.db")), dir.filePath(QStringLiteral("Data.db"))));
        db = std::make_unique<zq::Database>(dir.filePath(QStringLiteral("Data.db")));
        settings = std::make_unique<zq::Settings>(dir.filePath(QStringLiteral("config.ini")));
    }
    // A user row as an older database holds it: the password as plain text.
    qint64 addRawUser(const QString& name, const QString& password, const QString& admin = QStringLiteral("N"))
    {
        return db->insert(QStringLiteral("User"), {{QStringLiteral("Name"), name},
                                                   {QStringLiteral("Password"), password},
                                                   {QStringLiteral("Admin"), admin}});
    }
    QString storedPassword(qint64 id)
    {
        return db->scalar(QStringLiteral("SELECT Password FROM [User] WHERE id = ?"), {id}).toString();
    }

    static inline QTemporaryDir* master = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<zq::Database> db;
    std::unique_ptr<zq::Settings> settings;
};

inline QString s(const char* utf8) { return QString::fromUtf8(utf8); }
