// Pictures of the library panel over the first run's sample library and of
// the search window with results and a preview: library_shot PANEL.png SEARCH.png
#include "library/SampleLibrary.h"
#include "library/ui/LibraryDialogs.h"
#include "library/ui/LibraryPanel.h"
#include "library/ui/LibraryQuestions.h"
#include "library/ui/LibraryTree.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    if (argc < 3)
        qFatal("usage: zqbp_library_shot PANEL.png SEARCH.png");
    QTemporaryDir dir;
    // Samples go into a throwaway folder, so the pictures never touch a real data folder; the
    // library then reads what was installed there.
    InstallSampleLibrary(dir.path(), QStringLiteral(ZQBP_BUILD_SAMPLES));
    TZqLibrary library(dir.path());
    TLibraryWidgetQuestions ask;
    TLibraryPanel panel(library, ask);
    panel.LoadLibrary();
    panel.SetDesignRight(true);
    // Every group is expanded before the grab so the whole sample tree shows, with the cheque
    // template selected next.
    panel.Tree()->expandAll();
    panel.Select(library.FindByPath(QStringLiteral("银行票据/转账支票")));
    panel.resize(300, 420);
    panel.show();
    // processEvents lets pending layout and paint events run, so grab() saves the panel as laid
    // out.
    QApplication::processEvents();
    panel.grab().save(QString::fromLocal8Bit(argv[1]));

    // The template is marked as a my-template with an alias before the search window is built.
    library.SetMyTemplate(library.FindByPath(QStringLiteral("发票/商业销售统一发票")), QStringLiteral("销售发票"));
    TfrmFindTmpl find(library, ask);
    find.edtFind->setText(QStringLiteral("发票 支票"));
    // The search runs as a click would; picking the first row and calling ResultClicked fills the
    // preview before the grab.
    find.btnFindClick();
    find.lstResult->setCurrentRow(0);
    find.ResultClicked();
    find.show();
    QApplication::processEvents();
    find.grab().save(QString::fromLocal8Bit(argv[2]));
    return 0;
}
