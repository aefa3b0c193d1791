#pragma once
// The library a first run's data folder comes with: the sample templates
// (built from samples/*.json into <prefix>/share/zqbp/samples/*.tpl) sorted
// into groups, the cheque marked as a cheque template.
#include <QString>
#include <QStringList>

// The folder of the built sample templates: $ZQBP_SAMPLES; else "samples"
// beside the program; else share/zqbp/samples under the program's prefix
// (../share from its bin folder) or under the install prefix; else the build
// tree's. Empty when none holds them.
QString SampleTemplatesFolder();

// Writes a library of the samples found in `samplesFolder` into `dataFolder`
// (each copied under a new id, then Templates.dat). A sample that is missing
// is left out. Returns the names of the templates added.
QStringList InstallSampleLibrary(const QString& dataFolder, const QString& samplesFolder);

// A data folder filled by hand or by a script may hold templates but no
// library file, and would look empty. The ids (file names without ".tpl") of
// the templates there, sorted; empty when the library file exists.
QStringList TemplatesWithoutLibrary(const QString& dataFolder);
// Writes the library file of such a folder: with `take`, every template found
// under the group "数据文件夹中的模板", named by its id, marked as a cheque
// template when it passes the cheque check (a template that does not load is
// left out); without, only the top node, so the question is asked once.
// Returns the names of the templates listed.
QStringList BuildLibraryFromTemplates(const QString& dataFolder, bool take);

namespace zq {
// The data folder as the program starts with it: on the first run (the folder
// does not exist yet) it is created with the empty database and the sample
// library; an existing folder is left alone. Returns the folder.
QString prepareLibraryDataFolder();
} // namespace zq
