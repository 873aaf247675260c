/*
 * Cuts text into lines and fields inside the caller's buffer. Fields point into that buffer, so
 * reading the next line into it replaces them.
 */
#include "line.h"

#include <cstring>

#include "messages.h"

bool ReadLinePiece(char* buf, std::FILE* fp) {
    return std::fgets(buf, kLineSize, fp) != nullptr;
}

void CutLineEnd(char* text) {
    text[std::strcspn(text, "\n\r")] = '\0';
}

char* NextField(char** cursor) {
    char* p = *cursor;
    while (*p == '\t') ++p;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* field = p;
    while (*p != '\0' && *p != '\t') ++p;
    // A last field has no tab: the cursor stays on its NUL, and the next call returns nullptr.
    if (*p == '\t') *p++ = '\0';
    *cursor = p;
    return field;
}

void CopyField(char* dst, std::size_t size, const char* src) {
    std::size_t n = std::strlen(src);
    if (n > size - 1) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void PrintSystemError(const char* path, int errnum) {
    std::fprintf(stderr, kFmtSystemError, path, std::strerror(errnum));
}
