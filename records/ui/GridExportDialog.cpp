/*
 * ExportGrid answers the export command with a single information box over the parent, captioned
 * "提示".
 */
#include "GridExportDialog.h"

#include <QMessageBox>

namespace zq {

void ExportGrid(QWidget* parent, const QAbstractItemModel& model, const TExportOptions& options)
{
    QMessageBox::information(parent, QStringLiteral("提示"), QStringLiteral("此导出格式尚未实现"));
}

} // namespace zq
