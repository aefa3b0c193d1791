// A second process writing into a database while a test holds it open:
// db_writer FILE NAME adds the bank account NAME, as zqbp-batch would.
#include "base/Error.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    try {
        zq::Database db(QString::fromLocal8Bit(argv[1]));
        db.insert(QStringLiteral("Account"), {{QStringLiteral("账户名称"), QString::fromLocal8Bit(argv[2])}});
    } catch (const zq::Error& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
