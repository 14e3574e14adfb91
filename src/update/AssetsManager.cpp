#include "update/AssetsManager.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/NumberText.h"
#include "data/StringHelper.h"
#include "data/SystemManager.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/TraceDoor.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "update/CurlLibrary.h"
#include "update/FileHelpers.h"
#include "update/PackageArchive.h"
#include "update/Sha256.h"
#include "update/UpdateWorkers.h"
#include "update/UpgradeManager.h"

// update() fills version, downloadedVersion and checkDigest before it starts the worker, which
// then only reads them. The curl handle passes from the check to the download in the same way.
// Only busy is atomic, so new fields need the same hand-over or their own protection.
struct AssetsManager::State {
    std::string storagePath;
    std::string packageUrl;
    std::string versionFileUrl;
    std::string version;
    std::string downloadedVersion;
    CURL* curl = nullptr;
    unsigned connectionTimeout = 0;
    AssetsListener* listener = nullptr;  // main thread only; null once the updater is gone
    std::atomic<bool> busy{false};
    bool checkDigest = false;  // read on the main thread when an update starts

    // Runs when the last holder lets go, which may be a queued step rather than the updater.
    ~State() {
        if (curl) libcurl().easy_cleanup(curl);
    }
    // Clearing the pointer keeps the destructor from freeing the handle twice and tells
    // downloadPackage to make a new one.
    void releaseHandle() {
        if (curl) libcurl().easy_cleanup(curl);
        curl = nullptr;
    }
};

namespace {

using State = AssetsManager::State;
using StatePtr = std::shared_ptr<State>;

constexpr size_t kUrlBufferSize = 1024;
constexpr size_t kDigestHexLength = 64;
constexpr long kVersionCheckTimeoutMs = 10000;
// A version file and a digest each hold one short line; an answer longer than this is neither, and is
// neither kept nor logged whole.
constexpr size_t kShortAnswerLimit = 1024;
constexpr size_t kVersionMaxLength = 64;
constexpr size_t kLoggedAnswerBytes = 64;

std::atomic<int> g_lastPercent{0};
constexpr int kHandOverUpdates = 1;

engine::UserDefault* store() {
    return engine::UserDefault::getInstance();
}

// Runs `step` on the main thread at its next frame, unless the exit has begun by then.
void onMainThread(const StatePtr& state, std::function<void(State&)> step) {
    engine::handOver(kHandOverUpdates, [state, step = std::move(step)] {
        if (!UpdateWorkers::isStopping()) step(*state);
    });
}

// The address formats come from the configuration (which an update may replace), so they are filled
// without printf: each "%s" takes the next argument, "%%" is a percent sign, anything else stays as it
// stands. The result holds at most 1023 characters.
std::string fillFormat(const std::string& format, const std::string& first, const std::string& second) {
    // With "res/%s/%s.zip", "android" and "1.2.3" the result is "res/android/1.2.3.zip". A third
    // "%s" is dropped, since only two arguments exist, while "%d" or a lone "%" at the end is
    // copied unchanged.
    const std::string* args[] = {&first, &second};
    size_t next = 0;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (next < 2) out += *args[next++];
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    if (out.size() > kUrlBufferSize - 1) out.resize(kUrlBufferSize - 1);
    return out;
}

struct ShortAnswer {
    std::string body;
    bool overLimit = false;
};

// Past the limit the transfer is aborted (a short count fails it).
size_t appendShortAnswer(char* data, size_t size, size_t count, void* userData) {
    auto* answer = static_cast<ShortAnswer*>(userData);
    const size_t n = size * count;
    const size_t room = kShortAnswerLimit - answer->body.size();
    answer->body.append(data, std::min(n, room));
    if (n <= room) return n;
    answer->overLimit = true;
    return 0;
}

bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// The first bytes of a refused answer, its control characters as \xNN, for one log line.
std::string loggable(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, kLoggedAnswerBytes)) {
        if (!isControl(c)) {
            out += c;
            continue;
        }
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

// Adapts curl's integer callback to the public one, which takes doubles. Its return value is
// passed through, because non-zero is what makes curl abort.
int xferInfo(void* ptr, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    return AssetsManager::assetsManagerProgressFunc(ptr, static_cast<double>(dlTotal),
                                                    static_cast<double>(dlNow), static_cast<double>(ulTotal),
                                                    static_cast<double>(ulNow));
}

// The configured value bounds the connection phase, in milliseconds.
long connectTimeoutMs(const State& s) {
    return s.connectionTimeout > 0 ? static_cast<long>(s.connectionTimeout) : kConnectTimeoutMs;
}

// Plain concatenation works because the constructor ends a non-empty storage path with "/".
std::string packagePath(const State& s) {
    return s.storagePath + AssetsManager::kPackageFileName;
}

// The published digest: the first 64 characters of the package address + ".sha256". A redirect (not
// followed) or an error status is no digest, nor is an answer over the limit.
bool fetchDigest(const std::string& url, std::string& digest) {
    CURL* curl = libcurl().easy_init();
    if (curl == nullptr) return false;
    ShortAnswer answer;
    applyTransferOptions(curl, url, false);
    libcurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendShortAnswer);
    libcurl().easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const CURLcode rc = libcurl().easy_perform(curl);
    long status = 0;
    if (rc == CURLE_OK) libcurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    libcurl().easy_cleanup(curl);
    std::string refusal;
    if (answer.overLimit)
        refusal = "the digest answer is longer than " + std::to_string(kShortAnswerLimit) + " bytes";
    else if (rc != CURLE_OK)
        engine::log("can not get the package digest, error code is %d", static_cast<int>(rc));
    else if (status >= 300 && status < 400)
        refusal =
            "the digest address answered " + std::to_string(status) + ", a redirect, which is not followed";
    else if (!AssetsManager::parseDigest(answer.body, digest))
        refusal = "the digest answer does not start with 64 hexadecimal digits";
    if (!refusal.empty()) engine::log("%s: \"%s\"", refusal.c_str(), loggable(answer.body).c_str());
    return rc == CURLE_OK && refusal.empty();
}

bool digestMatches(State& s) {
    const std::string url = fillFormat(s.packageUrl, AssetsManager::kPlatformName, s.version);
    std::string expected, actual;
    if (fetchDigest(url + ".sha256", expected) && sha256HexOfFile(packagePath(s), actual) &&
        expected == actual)
        return true;
    engine::log("package digest mismatch %s", url.c_str());
    return false;
}

// The final step of an update: the busy flag is cleared before the report, so a handler may start
// the next update.
void finish(State& s, const std::function<void(AssetsListener*)>& report) {
    s.busy.store(false);
    if (s.listener) report(s.listener);
}

bool downloadPackage(const StatePtr& state, int& failure) {
    State& s = *state;
    const std::string path = packagePath(s);
    // A run killed mid-transfer left its bytes under the partial name.
    std::remove(partialPath(path).c_str());
    FILE* file = openForWrite(partialPath(path));
    if (file == nullptr) {
        failure = AssetsManager::kCreateFile;
        engine::log("can not create file %s", path.c_str());
        return false;
    }
    if (s.curl == nullptr) s.curl = libcurl().easy_init();
    if (s.curl == nullptr) {
        discardPartial(file, path);
        failure = AssetsManager::kNetwork;
        engine::log("error when download package");
        return false;
    }
    const std::string url = fillFormat(s.packageUrl, AssetsManager::kPlatformName, s.version);
    libcurl().easy_reset(s.curl);
    applyTransferOptions(s.curl, url, false, connectTimeoutMs(s));
    libcurl().easy_setopt(s.curl, CURLOPT_WRITEFUNCTION, writeToFile);
    libcurl().easy_setopt(s.curl, CURLOPT_WRITEDATA, file);
    libcurl().easy_setopt(s.curl, CURLOPT_NOPROGRESS, 0L);
    libcurl().easy_setopt(s.curl, CURLOPT_XFERINFOFUNCTION, xferInfo);
    StatePtr progressData = state;
    libcurl().easy_setopt(s.curl, CURLOPT_XFERINFODATA, &progressData);
    const CURLcode rc = libcurl().easy_perform(s.curl);
    // Redirects are not followed here, so a 3xx answer's body is not the package.
    long status = 0;
    if (rc == CURLE_OK) libcurl().easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &status);
    const bool redirected = status >= 300 && status < 400;
    s.releaseHandle();
    if (redirected)
        engine::log("the package address answered %ld, a redirect, which is not followed", status);
    const bool transferred = rc == CURLE_OK && !redirected;
    if (!transferred) discardPartial(file, path);
    // A short write (full disk) fails the transfer too, and so does a failed close.
    if (!transferred || !putInPlace(file, path)) {
        failure = AssetsManager::kNetwork;
        engine::log("error when download package");
        return false;
    }
    engine::log("succeed downloading package %s", url.c_str());
    return true;
}

// The entries of the staging are in place: the keys name the version, then the package and the
// staging go.
void completeInstall(const std::string& storage, const std::string& version) {
    store()->setStringForKey(AssetsManager::keyOfVersion(), version);
    store()->setStringForKey(AssetsManager::keyOfDownloadedVersion(), "");
    store()->flush();
    testHookKillAt("keys");
    const std::string zip = storage + AssetsManager::kPackageFileName;
    if (std::remove(zip.c_str()) != 0) engine::log("can not remove downloaded zip file %s", zip.c_str());
    removeStaging(storage);
    // The unpacked files lie below a search path: lookups remembered as missing are stale.
    engine::FileUtils::getInstance()->purgeCachedEntries();
}

void runUpdate(const StatePtr& state) {
    State& s = *state;
    if (s.downloadedVersion != s.version) {
        int failure = AssetsManager::kNetwork;
        if (!downloadPackage(state, failure)) {
            onMainThread(state, [failure](State& st) {
                finish(st, [failure](AssetsListener* l) { l->_onError(failure); });
            });
            return;
        }
        onMainThread(state, [](State& st) {
            store()->setStringForKey(AssetsManager::keyOfDownloadedVersion(), st.version);
            store()->flush();
        });
    }
    // A staging left complete (the moving failed) is finished at the next launch.
    const bool ok = (!s.checkDigest || digestMatches(s)) &&
                    stagePackage(packagePath(s), s.storagePath, s.version) && installStaged(s.storagePath);
    if (ok) {
        onMainThread(state, [](State& st) {
            completeInstall(st.storagePath, st.version);
            finish(st, [](AssetsListener* l) { l->_onSuccess(); });
        });
    } else {
        onMainThread(state, [](State& st) {
            store()->setStringForKey(AssetsManager::keyOfDownloadedVersion(), "");
            store()->flush();
            finish(st, [](AssetsListener* l) { l->_onError(AssetsManager::kUncompress); });
        });
    }
}

}  // namespace

AssetsManager* AssetsManager::create(const std::string& packageUrl, const std::string& versionFileUrl,
                                     const std::string& storagePath, AssetsListener* listener) {
    return new AssetsManager(packageUrl, versionFileUrl, storagePath, listener);
}

AssetsManager::AssetsManager(const std::string& packageUrl, const std::string& versionFileUrl,
                             const std::string& storagePath, AssetsListener* listener)
    : _state(std::make_shared<State>()) {
    _state->packageUrl = packageUrl;
    _state->versionFileUrl = versionFileUrl;
    _state->storagePath = storagePath;
    if (!storagePath.empty() && storagePath.back() != '/') _state->storagePath += '/';
    _state->listener = listener;
    if (!versionFileUrl.empty()) preloadLibcurl();  // the check needs it, at the latest in a frame or two
}

AssetsManager::~AssetsManager() {
    // A running worker and its queued steps keep the state; they report to nobody now.
    _state->listener = nullptr;
}

std::string AssetsManager::getVersion() const {
    return store()->getStringForKey(keyOfVersion());
}

void AssetsManager::deleteVersion() {
    store()->setStringForKey(keyOfVersion(), "");
    store()->setStringForKey(keyOfDownloadedVersion(), "");
}

std::string AssetsManager::getVersionUrl(const std::string& version) const {
    return fillFormat(_state->versionFileUrl, kPlatformName, version);
}

std::string AssetsManager::getDownloadUrl(const std::string& version) const {
    return fillFormat(_state->packageUrl, kPlatformName, version);
}

void AssetsManager::setConnectionTimeout(unsigned timeout) {
    _state->connectionTimeout = timeout;
}

unsigned AssetsManager::getConnectionTimeout() const {
    return _state->connectionTimeout;
}

const std::string& AssetsManager::getStoragePath() const {
    return _state->storagePath;
}

std::string AssetsManager::getOfferedVersion() const {
    return _state->version;
}

bool AssetsManager::isBusy() const {
    return _state->busy.load();
}

void AssetsManager::createStoragePath() {
    const std::string& path = _state->storagePath;
    // The stored path ends in "/", so the last turn of the loop makes the directory itself:
    // "/data/x/" gives "/data" and then "/data/x". The search starts at 1 to skip the root.
    if (path.empty() || isDirectory(path)) return;
    // The parents first (the writable path normally exists already).
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        createDirectory(path.substr(0, slash).c_str());
}

void AssetsManager::destroyStoragePath() {
    deleteVersion();
    // Written before the files go, so no key ever names a package that is no longer there.
    store()->flush();
    const int result = UpgradeManager::getInstance()->removeDirectory(_state->storagePath);
    engine::log("destroyStoragePath %d", result);
}

bool AssetsManager::createDirectory(const char* path) {
    return path != nullptr && makeDirectory(path);
}

bool AssetsManager::parseDigest(const std::string& body, std::string& digest) {
    if (body.size() < kDigestHexLength) return false;
    digest = body.substr(0, kDigestHexLength);
    for (char& c : digest) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return true;
}

// A file written with echo or an editor ends with a line feed, and may carry blanks: they are not part
// of the version. Empty, too long or holding other control characters, it is no version. Returns why
// it is refused, "" when `version` holds it.
std::string AssetsManager::readVersion(const std::string& body, std::string& version) {
    const char* const kBlanks = " \t\r\n";
    const size_t first = body.find_first_not_of(kBlanks);
    version =
        first == std::string::npos ? "" : body.substr(first, body.find_last_not_of(kBlanks) - first + 1);
    std::string why;
    if (version.empty())
        why = "the version file is empty";
    else if (version.size() > kVersionMaxLength)
        why = "the version file's text is longer than " + std::to_string(kVersionMaxLength) + " bytes";
    else if (std::any_of(version.begin(), version.end(), isControl))
        why = "the version file's text holds a control character";
    if (!why.empty()) version.clear();
    return why;
}

int AssetsManager::compare(const std::string& a, const std::string& b) {
    if (a == b) return 0;
    auto triple = [](const std::string& text) {
        std::vector<std::string> parts;
        StringHelper::split(text, ".", parts);
        int numbers[3] = {1, 0, 0};
        for (size_t i = 0; i < 3 && i < parts.size(); ++i) numbers[i] = leadingInt(parts[i]);
        return std::vector<int>(numbers, numbers + 3);
    };
    const std::vector<int> x = triple(a), y = triple(b);
    for (size_t i = 0; i < 3; ++i) {
        if (x[i] < y[i]) return -1;
        if (x[i] > y[i]) return 1;
    }
    return 0;
}

bool AssetsManager::checkUpdate() {
    State& s = *_state;
    if (s.versionFileUrl.empty()) return false;
    s.releaseHandle();
    s.curl = libcurl().easy_init();
    if (s.curl == nullptr) {
        engine::log("can not init curl");
        return false;
    }
    s.version.clear();
    std::string current = getVersion();
    const std::string app = UpgradeManager::getInstance()->getAppVersion();
    if (current.empty()) current = app;
    const std::string url = getVersionUrl(current);
    curl_version_info_data* info = libcurl().version_info(CURLVERSION_NOW);
    engine::log("curl version %s,is support ipv6 %d", info->version,
                (info->features & CURL_VERSION_IPV6) ? 1 : 0);

    applyTransferOptions(s.curl, url, true, connectTimeoutMs(s));
    // The check blocks the launch: a server that trickles its answer must not hold it for long.
    libcurl().easy_setopt(s.curl, CURLOPT_TIMEOUT_MS, kVersionCheckTimeoutMs);
    ShortAnswer answer;
    libcurl().easy_setopt(s.curl, CURLOPT_WRITEFUNCTION, appendShortAnswer);
    libcurl().easy_setopt(s.curl, CURLOPT_WRITEDATA, &answer);
    const CURLcode rc = libcurl().easy_perform(s.curl);
    std::string refusal;
    if (answer.overLimit)
        refusal = "the version file is longer than " + std::to_string(kShortAnswerLimit) + " bytes";
    else if (rc == CURLE_OK)
        refusal = readVersion(answer.body, s.version);
    else
        engine::log("can not get version file content, error code is %d", static_cast<int>(rc));
    if (!refusal.empty()) engine::log("%s: \"%s\"", refusal.c_str(), loggable(answer.body).c_str());
    if (rc != CURLE_OK || !refusal.empty()) {
        onMainThread(_state, [](State& st) {
            if (st.listener) st.listener->_onError(kNetwork);
        });
        s.releaseHandle();
        return false;
    }
    if (!(compare(current, s.version) == -1 && compare(app, s.version) == -1)) {
        onMainThread(_state, [](State& st) {
            if (st.listener) st.listener->_onError(kNoNewVersion);
        });
        engine::log("there is not new version");
        return false;
    }
    engine::log("there is a new version: %s", s.version.c_str());
    return true;
}

void AssetsManager::update() {
    State& s = *_state;
    // exchange tests and sets in one step, so of two overlapping calls just one goes on. The early
    // returns below clear the flag themselves; after the worker has started, finish does it.
    if (s.busy.exchange(true)) return;
    if (s.versionFileUrl.empty() || s.packageUrl.empty() || s.packageUrl.find(".zip") == std::string::npos) {
        engine::log("no version file url, or no package url, or the package is not a zip file");
        s.busy.store(false);
        return;
    }
    if (!checkUpdate()) {
        s.busy.store(false);
        return;
    }
    s.downloadedVersion = store()->getStringForKey(keyOfDownloadedVersion());
    s.checkDigest = SystemManager::getInstance()->getConfig("update_sha256") == "true";
    // Called directly, before the worker starts and with busy still set, so an update() call from
    // inside the handler returns at once.
    if (s.listener) s.listener->_onNewVersion(s.version);
    UpdateWorkers::start([state = _state] { runUpdate(state); });
}

// Downloads on the calling thread the version found by the last check. Unlike runUpdate it does
// not record the downloaded version, and success is told by the return value alone.
bool AssetsManager::downLoad() {
    int failure = kNetwork;
    if (downloadPackage(_state, failure)) return true;
    onMainThread(_state, [failure](State& st) {
        if (st.listener) st.listener->_onError(failure);
    });
    return false;
}

void AssetsManager::finishStagedUpdate(const std::string& storagePath) {
    std::string storage = storagePath;
    if (!storage.empty() && storage.back() != '/') storage += '/';
    if (storage.empty() || !hasStaging(storage)) return;
    const std::string version = stagedVersion(storage);
    if (version.empty()) {
        engine::log("removing an update that was not unpacked completely");
        removeStaging(storage);
        return;
    }
    engine::log("finishing the update to %s", version.c_str());
    if (installStaged(storage)) completeInstall(storage, version);
}

bool AssetsManager::uncompress() {
    const bool ok = stagePackage(packagePath(*_state), _state->storagePath, _state->version) &&
                    installStaged(_state->storagePath);
    engine::FileUtils::getInstance()->purgeCachedEntries();
    return ok;
}

// Runs the worker's sequence on the calling thread, with the version, downloaded version and
// digest setting already in the State.
void AssetsManager::downloadAndUncompress() {
    runUpdate(_state);
}

int AssetsManager::assetsManagerProgressFunc(void* ptr, double totalToDownload, double nowDownloaded, double,
                                             double) {
    if (UpdateWorkers::transfersMustStop()) return 1;
    if (totalToDownload == 0) return 0;
    const int percent = static_cast<int>(nowDownloaded / totalToDownload * 100);
    if (percent == g_lastPercent.load()) return 0;
    g_lastPercent.store(percent);
    const StatePtr state = *static_cast<const StatePtr*>(ptr);
    onMainThread(state, [nowDownloaded, totalToDownload](State& st) {
        if (st.listener) st.listener->_onProgress(g_lastPercent.load(), nowDownloaded, totalToDownload);
    });
    engine::log("downloading... %d%%", percent);
    return 0;
}
