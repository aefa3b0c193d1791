// STAND-INS: see PeerStubs.h. Only what the shell's own tests need: a header
// row per printed page, the automatic administrator login, the exit password.
#include "PeerStubs.h"

#include "base/DateSerial.h"
#include "base/Clock.h"
#include "store/Password.h"

#include <cmath>

// Writes one PrtInfo row per page, all with the same time, inside one transaction; only the number
// of pages is used, not their contents.
void SavePrintRecords(const QString&, zq::Database& db, const TPrintRecordContext& ctx,
                      const QList<zqp::TZqPage>& pages)
{
    // Treating now() as days, multiplying by 1440 and flooring drops everything under a minute:
    // 0.50034 gives floor(720.49)/1440 = 0.5.
    const double minute = std::floor(zq::clock().now() * 1440.0) / 1440.0;
    db.transaction([&] {
        for (qsizetype i = 0; i < pages.size(); ++i)
            db.insert(QStringLiteral("PrtInfo"), {{QStringLiteral("TmpName"), ctx.TemplateId},
                                                  {QStringLiteral("PrtTime"), minute},
                                                  {QStringLiteral("UserName"), ctx.UserName},
                                                  {QStringLiteral("HostName"), ctx.ComputerName},
                                                  {QStringLiteral("Trash"), false}});
    });
}

// Reports zero pending pages and touches neither the folder nor the database.
int FlushPendingRecords(const QString&, zq::Database&) { return 0; }

// No window is shown. When automatic admin login is off or no administrator exists, the result is
// nothing, as if the user gave up.
std::optional<QString> RunLogin(zq::Database& db, zq::Settings& settings, QWidget*)
{
    if (!settings.get(zq::settings::DefaultAdminLogin))
        return std::nullopt;
    // Without ORDER BY, the database decides which administrator is returned when there are
    // several.
    zq::Rows r = db.query(QStringLiteral("select Name from [User] where Admin = 'Y'"));
    if (!r.next())
        return std::nullopt;
    return r.text(u"Name").trimmed();
}

bool CheckExitPassword(zq::Database& db, const QString& userName, const QString& password)
{
    // Without ORDER BY or any trim check, the database picks the row for a repeated name, and
    // blanks around the typed password are not refused here.
    zq::Rows r = db.query(QStringLiteral("select Password from [User] where [Name] = ?"), {userName});
    return r.next() && zq::verifyPassword(password, r.text(u"Password"));
}

static bool right(const QString& userName, const zq::TextSetting& key)
{
    zq::Rows r = zq::GetDataConnection().query(QStringLiteral("select Admin from [User] where [Name] = ?"), {userName});
    if (r.next() && r.text(u"Admin") == u"Y")
        return true;
    // An administrator (exactly "Y") has every right; anyone else has it unless the setting equals
    // kOnlyAdmin exactly.
    return zq::Settings().get(key) != QString::fromUtf16(zq::kOnlyAdmin);
}

bool HasDesignRight(const QString& userName) { return right(userName, zq::settings::DeignTmpl); }
bool HasBrowseRight(const QString& userName) { return right(userName, zq::settings::BrowsePrtRec); }

// Both windows return at once without showing anything.
void ShowUserManager(zq::Database&, const QString&, QWidget*) {}
void ShowEditPassword(zq::Database&, const QString&, QWidget*) {}
