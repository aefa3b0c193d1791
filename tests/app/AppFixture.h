#pragma once
// A data folder of its own per test: a fresh database with the administrator
// on either store (tests/TestStore.h) and an empty settings file.
#include "store/Database.h"
#include "store/Settings.h"
#include "tests/TestStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class AppTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        settings = std::make_unique<zq::Settings>(dir.filePath(QStringLiteral("config.ini")));
    }
    // A user row as an older database holds it: the password as plain text.
    qint64 addRawUser(const QString& name, const QString& password, const QString& admin = QStringLiteral("N"))
    {
        return db->insert(
            QStringLiteral("User"),
            {{QStringLiteral("Name"), name}, {QStringLiteral("Password"), password}, {QStringLiteral("Admin"), admin}});
    }
    QString storedPassword(qint64 id)
    {
        return db->scalar(QStringLiteral("SELECT Password FROM [User] WHERE id = ?"), {id}).toString();
    }

    std::unique_ptr<zq::Settings> settings;
};

inline QString s(const char* utf8) { return QString::fromUtf8(utf8); }
