/*
 * Makes a line edit a password box that echoes "*". It sets the Password echo mode and a proxy
 * style that answers only the password-character hint, passing every other hint on to the base
 * style.
 */
#include "PasswordEcho.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {
// The application's style, with "*" as the password character.
class PasswordStarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

namespace PasswordEcho {

void apply(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    auto* star = new PasswordStarStyle;
    // setStyle does not take ownership, so parenting the style to the edit deletes it along with
    // the edit.
    star->setParent(edit);
    edit->setStyle(star);
}

} // namespace PasswordEcho
