/*
 * Starts with the header's initial values; no code here changes them.
 */
#include "app/ModelDownloads.h"

namespace hushmark {

ModelDownloads::ModelDownloads(QObject* parent) : QObject(parent) {}

} // namespace hushmark
