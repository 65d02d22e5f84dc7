/*
 * Maps a finding's kind to a string literal, so the pointer stays valid for the whole run and
 * nobody frees it.
 */
#include "publish/readers/news_finding.hpp"

namespace dezidu {

const char* findingName(FindingKind kind) {
    switch (kind) {
    case FindingKind::bulletinCount: return "bulletin-count";
    case FindingKind::bulletinSubject: return "bulletin-subject";
    case FindingKind::bulletinDate: return "bulletin-date";
    case FindingKind::bulletinBody: return "bulletin-body";
    case FindingKind::unclosedBulletin: return "unclosed-bulletin";
    case FindingKind::wideLine: return "wide-line";
    case FindingKind::controlByte: return "control-byte";
    case FindingKind::skippedSequence: return "skipped-sequence";
    case FindingKind::endOfFileMark: return "end-of-file-mark";
    case FindingKind::noLineEnd: return "no-line-end";
    case FindingKind::ansiInPlain: return "ansi-in-plain";
    case FindingKind::pipeCode: return "pipe-code";
    }
    // Reached only by a value that is none of the listed kinds; with no default above, compilers
    // can warn of a kind left without a name.
    return "";
}

}  // namespace dezidu
