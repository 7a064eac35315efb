/*
 * Maps each kind of model failure to one fixed sentence for the user, and a value outside the enum
 * to an empty string.
 */
#include "inference/ModelError.h"

namespace hushmark {

const char* ModelErrorCases::sentence(Kind kind)
{
    switch (kind) {
    case Kind::load: return "The selected model couldn\u2019t start. Reinstall it or choose Standard.";
    case Kind::run: return "Local inference failed. Try a shorter passage or switch to Standard.";
    case Kind::invalid: return "Model verification failed. Please download the model again.";
    }
    return "";
}

} // namespace hushmark
