#pragma once

// "Ask the application to terminate": the request is remembered and the
// event loop, when it runs, is left as soon as control returns to it.
namespace AppTerminate {
void request();
bool requested();
void reset(); // tests
}
