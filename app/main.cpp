// Trovix 2: the window application.

#include "application.h"
#include "catalogue.h"
#include "main_window.h"
#include "single_instance.h"

#include <QIcon>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// How long a later start waits for the running copy to show its window.
constexpr int RunningCopyAnswerMs = 2000;

} // namespace

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    QApplication::setOrganizationName(u"QEL Technology"_s);
    QApplication::setApplicationName(u"Trovix"_s);
    QApplication::setApplicationDisplayName(u"QEL Trovix"_s);
    QApplication::setDesktopFileName(u"trovix"_s);

    TSingleInstance instance(u"QelTrovixMutex"_s);
    if (!instance.IsFirstCopy() && instance.SignalRunningCopy(RunningCopyAnswerMs))
        return 0;

    try {
        // The data module outlives the window: it saves the language when it goes.
        auto dm = std::make_unique<TDM>(TConfigPersistence::LoadAndSave);
        DM = dm.get();
        {
            TfMain window;
            instance.Listen(&window);
            window.show();
            app.exec();
        }
        DM = nullptr;
    } catch (...) {
        ShowException(std::current_exception());
    }
    return 0;
}
