/*
 * Treats every "<id>.tpl" of the data folder as a template named by its id. Lookup tests whether
 * the file exists, import copies the file under a free id, and the panel is a sorted list that
 * opens the activated id.
 */
#include "LibraryPlaceholder.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>

std::optional<TTemplateRef> FindTemplateById(const QString& dataFolder, const QString& id)
{
    if (id.isEmpty() || id.contains(u'/') || !QFileInfo::exists(dataFolder + u'/' + id + QStringLiteral(".tpl")))
        return std::nullopt;
    return TTemplateRef{id, id, false};
}

TTemplateRef ImportTemplate(const QString& dataFolder, const QString& file)
{
    const QString base = QFileInfo(file).completeBaseName();
    QString id = base;
    // Free ids are tried as base, then base(2), base(3) and so on. With pay.tpl and pay(2).tpl
    // present, a new pay.tpl is stored as pay(3).
    for (int n = 2; QFileInfo::exists(dataFolder + u'/' + id + QStringLiteral(".tpl")); ++n)
        id = QStringLiteral("%1(%2)").arg(base).arg(n);
    zq::writeFileAtomic(dataFolder + u'/' + id + QStringLiteral(".tpl"), zq::readWholeFile(file));
    return TTemplateRef{id, id, false};
}

QWidget* CreateLibraryPanel(const QString& dataFolder, std::function<void(const QString& id)> onOpen,
                            QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setUniformItemSizes(true); // a library of a thousand templates lays out at once
    list->setSpacing(2);
    list->setAlternatingRowColors(true);
    // Entries are ordered by name, locale-aware, and show the id that onOpen receives.
    const QStringList files =
        QDir(dataFolder).entryList({QStringLiteral("*.tpl")}, QDir::Files, QDir::Name | QDir::LocaleAware);
    for (const QString& f : files)
        list->addItem(QFileInfo(f).completeBaseName());
    QObject::connect(list, &QListWidget::itemActivated, list,
                     [onOpen = std::move(onOpen)](QListWidgetItem* item) { onOpen(item->text()); });
    return list;
}
