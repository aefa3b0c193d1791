#pragma once
// STAND-INS, replaced when the print records and the login land: the
// declarations below are the agreed interfaces of records/PrintRecords.h,
// app/Login.h, app/ui/LoginWindow.h and app/ui/UserWindows.h. Everything of
// the shell that uses them includes this one header; the merge swaps it for
// those headers and deletes PeerStubs.{h,cpp}.
#include "print/PrintRun.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QList>
#include <QString>
#include <optional>

class QWidget;

struct TPrintRecordContext {
    QString TemplateId;
    QString TemplateName;
    bool IsChequeTemplate = false;
    QString UserName;
    QString ComputerName;
};
// One record per page and, for a cheque template, the register, in one transaction.
void SavePrintRecords(const QString& dataFolder, zq::Database& db, const TPrintRecordContext& ctx,
                      const QList<zqp::TZqPage>& pages);
// Pending pages left by an earlier failure; how many were written.
int FlushPendingRecords(const QString& dataFolder, zq::Database& db);

// The login as start-up runs it; the user name, or nothing when the user gave up.
std::optional<QString> RunLogin(zq::Database& db, zq::Settings& settings, QWidget* parent = nullptr);
bool CheckExitPassword(zq::Database& db, const QString& userName, const QString& password);
bool HasDesignRight(const QString& userName);
bool HasBrowseRight(const QString& userName);

// The user manager and the password window.
void ShowUserManager(zq::Database& db, const QString& userName, QWidget* parent);
void ShowEditPassword(zq::Database& db, const QString& userName, QWidget* parent);
