#pragma once

// Qt's own texts (standard buttons, file, print and colour dialogs) in
// Chinese, from the translations installed with Qt.
namespace QtTranslations {

// Installs qtbase_zh_CN on the application; returns false when the file is
// missing (the dialogs then stay in English).
bool install();

} // namespace QtTranslations
