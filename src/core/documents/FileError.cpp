#include "documents/FileError.h"

#include <QFile>

namespace hushmark {

std::system_error fileError(int error, const std::filesystem::path& file, const std::string& failed)
{
    std::filesystem::path name = file.filename();
    if (name.empty() || name == "." || name == "..") {
        std::error_code ignored;
        name = std::filesystem::absolute(file, ignored).lexically_normal().parent_path().filename();
    }
    // Names are bytes; the sentence is UTF-8, as the file manager would show the name.
    const std::string shown = QFile::decodeName(name.c_str()).toStdString();
    return std::system_error(error, std::generic_category(), "\u201C" + shown + "\u201D " + failed);
}

} // namespace hushmark
