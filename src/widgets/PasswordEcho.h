#pragma once

class QLineEdit;

namespace PasswordEcho {

// The box hides what is typed and echoes "*" for each character.
void apply(QLineEdit* edit);

} // namespace PasswordEcho
