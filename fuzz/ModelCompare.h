/*
 * Holds two model records against each other and answers with a plain bool, changing neither, so a
 * failed check says that they differ but not in which field. sameOptions relies on sameFilter,
 * which in turn relies on sameDate, and the ReadFindings form of sameFindings unwraps both lists
 * for the vector form. A field takes part only when it is named here, so one added to a record has
 * to be added to its function as well, or a difference in it goes unnoticed.
 */
#pragma once

#include "legacy/ReadFindings.h"
#include "model/Expression.h"
#include "model/ScriptOptions.h"

#include <algorithm>
#include <vector>
#include <wx/datetime.h>

// Field-by-field equality of model records, for targets that compare two ways of reading.
namespace qv::fuzz {

inline bool sameDate(const wxDateTime& a, const wxDateTime& b) {
    // Validity is settled first, because GetValue() may only be asked of a valid date. Two invalid
    // dates are equal; a valid and an invalid one are not.
    return a.IsValid() == b.IsValid() && (!a.IsValid() || a.GetValue() == b.GetValue());
}

inline bool sameFilter(const FilterSettings& a, const FilterSettings& b) {
    return sameDate(a.minDate, b.minDate) && sameDate(a.maxDate, b.maxDate) &&
           a.minSize == b.minSize && a.maxSize == b.maxSize && a.reverse == b.reverse &&
           a.skipFilesMask == b.skipFilesMask && a.ignoreAttributes == b.ignoreAttributes;
}

inline bool sameOptions(const ScriptOptions& a, const ScriptOptions& b) {
    return a.beforeHit == b.beforeHit && a.afterHit == b.afterHit && a.outputFile == b.outputFile &&
           a.promptFlag == b.promptFlag && a.displayFileStats == b.displayFileStats &&
           a.showFilesWithoutHits == b.showFilesWithoutHits && a.showFiles == b.showFiles &&
           a.displayReplaceString == b.displayReplaceString &&
           a.showFileDateAndSize == b.showFileDateAndSize && a.oneHit == b.oneHit &&
           sameFilter(a.filter, b.filter) && a.writeToBackupDir == b.writeToBackupDir &&
           a.keepFileTimeStamp == b.keepFileTimeStamp && a.maxRegExpr == b.maxRegExpr &&
           a.maxDisplayChars == b.maxDisplayChars && a.unzipDir == b.unzipDir &&
           a.searchSubdir == b.searchSubdir && a.scriptLoop == b.scriptLoop &&
           a.backupPath == b.backupPath && a.appendToOutputFile == b.appendToOutputFile &&
           a.sortFileNames == b.sortFileNames && a.sortAscending == b.sortAscending &&
           a.showProgressDialog == b.showProgressDialog &&
           a.countAcrossFiles == b.countAcrossFiles && a.showHitsOnOneLine == b.showHitsOnOneLine &&
           a.replaceProcessing == b.replaceProcessing && a.linePrefix == b.linePrefix &&
           a.binaryPrefix == b.binaryPrefix && a.processBinaryFiles == b.processBinaryFiles &&
           a.bufferSize == b.bufferSize && a.numBuffersToProcess == b.numBuffersToProcess &&
           a.outputEncoding == b.outputEncoding;
}

inline bool sameFindings(const std::vector<Finding>& a, const std::vector<Finding>& b) {
    // The four-iterator form makes lists of different lengths unequal instead of reading past the
    // shorter one. Order counts: the same findings in another order are a difference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Finding& x, const Finding& y) {
                          return x.kind == y.kind && x.example == y.example && x.count == y.count &&
                                 x.others == y.others;
                      });
}

inline bool sameFindings(const ReadFindings& a, const ReadFindings& b) {
    return sameFindings(a.list(), b.list());
}

inline bool sameExpression(const Expression& a, const Expression& b) {
    // The comment and the ignored flag count too, not just what steers the search.
    return a.replaceText == b.replaceText && a.searchText == b.searchText &&
           a.caseSensitive == b.caseSensitive && a.wholeWord == b.wholeWord &&
           a.regularExpression == b.regularExpression && a.ignoreWhitespace == b.ignoreWhitespace &&
           a.htmlMode == b.htmlMode && a.ignored == b.ignored && a.operation == b.operation &&
           a.repeatCount == b.repeatCount && a.comment == b.comment;
}

} // namespace qv::fuzz
