#include "palette/ViewPrefs.h"

#include "palette/AuxiliaryWindow.h"
#include "platform/SettingsDomain.h"
#include "widgets/userDefaultsViewState.h"

#include <utility>

namespace tetrapan {

ViewPrefs::ViewPrefs(SettingsDomain& settings, QObject* parent) : QObject(parent), settings_(settings) {}

ViewPrefs::~ViewPrefs() = default;

void ViewPrefs::awakeFromNib()
{
    if (awake_)
        return;
    awake_ = true;
    // a stored place that cannot be read is none
    for (const auto& [window, key] :
         {std::pair{prefsWindow, RectWindowPrefs}, std::pair{helpWindow, RectWindowHelp}}) {
        if (userDefaultsExtension::setWindowPosition(settings_, window, QLatin1String(key)))
            placed_.insert(window);
    }
    for (AuxiliaryWindow* window : {prefsWindow, helpWindow}) {
        if (window)
            connect(window, &AuxiliaryWindow::windowWillClose, this,
                    [this, window] { windowWillClose(window); });
    }
}

void ViewPrefs::openPrefsWindow(QObject*)
{
    openWindow(prefsWindow);
}

void ViewPrefs::openHelpWindow(QObject*)
{
    openWindow(helpWindow);
}

void ViewPrefs::openWindow(AuxiliaryWindow* window)
{
    if (!window)
        return;
    // the first time ever the window opens over the main window, not wherever the window manager likes
    // (a window that was ever open has stored its place when it closed)
    if (!window->isVisible() && mainWindow && !placed_.contains(window))
        window->centreOver(*mainWindow);
    placed_.insert(window);
    window->orderFront(true);
}

const char* ViewPrefs::rectKeyOf(const QWidget* window) const
{
    if (!window)
        return nullptr;
    if (window == prefsWindow)
        return RectWindowPrefs;
    if (window == helpWindow)
        return RectWindowHelp;
    return nullptr;
}

void ViewPrefs::windowWillClose(QWidget* window)
{
    if (const char* key = rectKeyOf(window))
        userDefaultsExtension::saveWindowRect(settings_, window, QLatin1String(key));
}

void ViewPrefs::applicationWillTerminate()
{
    for (AuxiliaryWindow* window : {prefsWindow, helpWindow}) {
        if (window && window->isVisible())
            windowWillClose(window);
    }
}

} // namespace tetrapan
