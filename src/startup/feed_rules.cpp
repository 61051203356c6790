/*
 * Applies the update-feed rules: building feed addresses, cutting the payload between markers,
 * choosing a product's record and turning it into display lines and a next page. RunFeedCheck
 * drives the path: it fetches from each host until a body holds the marker, EvaluateFeed judges
 * that body without touching shared state, and ApplyFeedEvaluation writes the result into
 * TitleText, VersionText, FeedListedVersion and InstallPage.
 */
#include "startup/feed_rules.h"

#include "base/number.h"
#include "base/text.h"
#include "startup/feed_hex_text.h"
#include "startup/feed_version.h"

namespace orvane {

namespace {

// Record layout: release date, product number, title and version.
constexpr size_t kDateField = 0;
constexpr size_t kProductField = 1;
constexpr size_t kTitleField = 2;

}  // namespace

std::string FeedAddress(std::string_view host) {
  return "http://" + std::string(host) + std::string(kFeedPath);
}

bool HasFeedMarker(std::string_view body) {
  return body.find(kFeedMarker) != body.npos;
}

std::optional<std::string_view> FeedPayload(std::string_view body) {
  // For "x$Orvane$AB$Orvane$y", the payload starts after the eight marker characters and gives
  // "AB"; two adjacent markers give an empty payload, not none.
  const size_t first = body.find(kFeedMarker);
  if (first == body.npos) return std::nullopt;
  const size_t start = first + kFeedMarker.size();
  const size_t second = body.find(kFeedMarker, start);
  if (second == body.npos) return std::nullopt;
  return body.substr(start, second - start);
}

std::string VersionLine(std::string_view version, std::string_view date) {
  return "版本：" + std::string(version) + "   发布日期：" + std::string(date);
}

FeedEvaluation EvaluateFeed(int32_t product, std::string_view callerVersion,
                            std::string_view body) {
  FeedEvaluation evaluation;
  const auto payload = FeedPayload(body);
  if (!payload) {
    evaluation.outcome = FeedOutcome::Unreadable;
    evaluation.page = WizardPage::NoNetwork;
    return evaluation;
  }
  const std::string text = DecodeHexText(*payload);
  // The decoded text holds records split by "@", each with fields split by "|".
  for (const std::string& record : SplitAt(text, '@')) {
    const auto fields = SplitAt(record, '|');
    // Records with fewer than three fields are skipped.
    if (fields.size() <= kTitleField) continue;
    if (ReadNumber(fields[kProductField]) != static_cast<double>(product)) continue;

    // Only the first record of the product counts.
    const std::string& titleField = fields[kTitleField];
    // The last "_" splits the title, so "Game_v_1.2.3" gives title "Game_v" and version "1.2.3".
    const size_t cut = titleField.rfind('_');
    if (cut == std::string::npos) {
      evaluation.outcome = FeedOutcome::NoVersionInTitle;
      return evaluation;
    }
    const std::string listedVersion = titleField.substr(cut + 1);
    evaluation.listedVersion = listedVersion;
    evaluation.title = titleField.substr(0, cut);
    evaluation.versionText = VersionLine(listedVersion, fields[kDateField]);
    // True when the caller is older; the page then stays unset and InstallPage keeps its value.
    if (CompareVersions(callerVersion, listedVersion)) {
      evaluation.outcome = FeedOutcome::NewerListed;
    } else {
      evaluation.outcome = FeedOutcome::Current;
      evaluation.page = WizardPage::UpToDate;
    }
    return evaluation;
  }
  // No record matched: no display lines and no page.
  evaluation.outcome = FeedOutcome::NotListed;
  return evaluation;
}

std::optional<std::string> FeedListedVersion;

bool ApplyFeedEvaluation(const FeedEvaluation& evaluation) {
  // Assigned even when empty, so a result from an earlier check does not linger.
  FeedListedVersion = evaluation.listedVersion;
  if (evaluation.title) TitleText = *evaluation.title;
  if (evaluation.versionText) VersionText = *evaluation.versionText;
  if (!evaluation.page) return false;
  InstallPage = *evaluation.page;
  return true;
}

int32_t RunFeedCheck(int32_t product, std::string_view callerVersion, const FeedFetcher& fetch,
                     const std::function<void()>& pageChanged) {
  std::string body;
  for (HostRole role : kFeedHostOrder) {
    body = fetch(FeedAddress(HostName(role)));
    // When no host's body holds the marker, the last body fetched is evaluated and comes out
    // Unreadable.
    if (HasFeedMarker(body)) break;
  }
  const FeedEvaluation evaluation = EvaluateFeed(product, callerVersion, body);
  if (ApplyFeedEvaluation(evaluation) && pageChanged) pageChanged();
  return evaluation.Result();
}

}  // namespace orvane
