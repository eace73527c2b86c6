#include "locales.hpp"

#include "library.hpp"

#include <clocale>
#include <cstdio>
#include <vector>

namespace fuzz {
namespace {

const char *const WANTED[] = {"C.UTF-8", "C", "en_US.ISO-8859-1", "zh_CN.GB18030"};

std::vector<const char *> available() {
    std::vector<const char *> found;
    for (const char *name : WANTED) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            found.push_back(name);
        } else {
            std::fprintf(stderr, "ventrix-fuzz: locale %s is not available here; skipped\n", name);
        }
    }
    std::setlocale(LC_ALL, "C");
    return found;
}

}  // namespace

const char *select_locale(std::uint8_t selector) {
    static const std::vector<const char *> locales = available();
    static const char *current = nullptr;
    const char *wanted = locales.empty() ? "C" : locales[selector % locales.size()];
    if (wanted != current) {
        std::setlocale(LC_ALL, wanted);
        // A JVM started in this locale would name files in its codeset.
        forget_file_charset();
        current = wanted;
    }
    return wanted;
}

}  // namespace fuzz
