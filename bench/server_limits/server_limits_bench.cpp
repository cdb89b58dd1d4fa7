// Figures of tunora-server under hostile and slow clients, as a process of
// its own on loopback: its memory under a header flood, under 100 uploads
// with a bad token and after 10,000 distinct reads, and a normal client's
// latency while 1,000 slow connections are open.
// Usage: bench_server_limits BUILD_DIR

#include "network/QVAPISignature.h"
#include "platform/BuildSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Loops because send may take only part of the buffer; MSG_NOSIGNAL makes a closed peer give a
// false return instead of SIGPIPE.
bool sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads one answer with a Content-Length; its status, or 0.
int readAnswer(int fd) {
  std::string received;
  char buffer[65536];
  while (true) {
    // Waits for the blank line that ends the headers, then for Content-Length more bytes (16 is
    // the length of "Content-Length: "; with no such header there is no body); bytes 9–11 of
    // "HTTP/1.1 200 OK" are the status, and a closed or failed connection gives 0.
    const size_t end = received.find("\r\n\r\n");
    if (end != std::string::npos) {
      const size_t field = received.find("Content-Length: ");
      const size_t length = field < end ? std::stoul(received.substr(field + 16)) : 0;
      if (received.size() >= end + 4 + length) return std::atoi(received.substr(9, 3).c_str());
    }
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    received.append(buffer, static_cast<size_t>(n));
  }
}

class ServerProcess {
 public:
  // Copies the seed data into a temporary directory and starts the server with port 0 for both
  // listeners. Its first output line gives the API port from the second word, between the last
  // colon and the first slash, and the upload port from the fourth word, after its last colon; no
  // output within 60 s throws, which main turns into exit code 1.
  explicit ServerProcess(const QString& buildDir) {
    std::filesystem::copy((buildDir + "/fixtures/server-seed").toStdString(), data_.path().toStdString(),
                          std::filesystem::copy_options::recursive);
    process_.setProgram(buildDir + "/bin/tunora-server");
    process_.setArguments({"--data-dir", data_.path(), "--port", "0", "--upload-port", "0"});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForReadyRead(60000)) throw std::runtime_error("tunora-server did not start");
    const QList<QByteArray> words = process_.readLine().trimmed().split(' ');
    apiPort_ = words.value(1).split(':').last().split('/').first().toInt();
    uploadPort_ = words.value(3).split(':').last().toInt();
  }
  ~ServerProcess() {
    // process_ is declared after data_, so it is destroyed first and the server has stopped before
    // its data directory is removed.
    process_.terminate();
    process_.waitForFinished(10000);
  }

  int apiPort() const { return apiPort_; }
  int uploadPort() const { return uploadPort_; }
  // Resident memory in MB.
  double residentMb() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
      // VmRSS is in kB, so 20480 kB gives 20 MB; a missing status file or line gives -1.
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
  }

 private:
  QTemporaryDir data_;
  QProcess process_;
  int apiPort_ = 0;
  int uploadPort_ = 0;
};

std::string signedHeaders() {
  const auto& settings = platform::BuildSettings::current();
  const QString timestamp = QString::number(static_cast<qint32>(QDateTime::currentSecsSinceEpoch()));
  const QString version = QStringLiteral("1.0.0");
  // Each header ends in CRLF, but the block has no blank line, so callers add the final CRLF; the
  // token comes from the build's secret and key, version 1.0.0 and the current time in seconds.
  return "Api-Key: " + settings.apiKey.toStdString() + "\r\nApp-Version: 1.0.0\r\nApi-Device-Key: bench\r\n" +
         "Api-Timestamp: " + timestamp.toStdString() + "\r\nApi-Token: " +
         QVAPISignature::apiToken(settings.apiSecret, settings.apiKey, version, timestamp).toStdString() +
         "\r\n";
}

// Runs `work` on `threads` threads until `seconds` pass, sampling the
// server's memory; the peak in MB.
template <typename Work>
double peakWhile(const ServerProcess& server, int threads, double seconds, Work work) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> running;
  // The threads share stop by reference and return only once work sees it set; memory is sampled
  // every 100 ms, and also before the loop and after the join.
  for (int i = 0; i < threads; ++i) running.emplace_back([&] { work(stop); });
  double peak = server.residentMb();
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    peak = std::max(peak, server.residentMb());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  stop = true;
  for (std::thread& thread : running) thread.join();
  return std::max(peak, server.residentMb());
}

void headerFlood(const ServerProcess& server) {
  // Each of 4 threads sends a request line and Host, then endless 7,100-byte blocks of 100 71-byte
  // header lines that never end the headers, until a send fails; then it reconnects.
  const double peak = peakWhile(server, 4, 20, [&](std::atomic<bool>& stop) {
    const std::string line = "X-Flood: " + std::string(60, 'f') + "\r\n";
    std::string block;
    for (int i = 0; i < 100; ++i) block += line;
    while (!stop) {
      const int fd = connectTo(server.apiPort());
      if (fd < 0) continue;
      sendAll(fd, "GET /api/tune HTTP/1.1\r\nHost: x\r\n");
      while (!stop && sendAll(fd, block)) {
      }
      ::close(fd);
    }
  });
  std::printf("header flood, 4 connections for 20 s: peak %.0f MB\n", peak);
}

// Each of 100 threads declares a 32 MiB body, sends the multipart token field "bad" and the file
// part's headers, then up to 32 one-MiB chunks, stopping early if a send fails; only 401 answers
// count as refused.
void badUploads(const ServerProcess& server) {
  std::atomic<int> refused{0};
  const double peak = peakWhile(server, 100, 10, [&](std::atomic<bool>& stop) {
    const std::string body =
        "--b\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nbad\r\n--b\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\n";
    const std::string chunk(1 << 20, 'z');
    while (!stop) {
      const int fd = connectTo(server.uploadPort());
      if (fd < 0) continue;
      sendAll(
          fd,
          "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
              std::to_string(32 << 20) + "\r\n\r\n" + body);
      for (int i = 0; i < 32 && !stop && sendAll(fd, chunk); ++i) {
      }
      if (readAnswer(fd) == 401) ++refused;
      ::close(fd);
    }
  });
  std::printf("100 connections uploading 32 MiB with a bad token for 10 s: peak %.0f MB, %d refused\n", peak,
              refused.load());
}

void slowClients(const ServerProcess& server) {
  constexpr int kSlow = 1000;
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    const int fd = connectTo(server.apiPort());
    // Connections that fail or don't take the first byte are left out, so slow.size() can be below
    // 1000.
    if (fd >= 0 && sendAll(fd, "G")) slow.push_back(fd);
  }
  std::atomic<bool> stop{false};
  // A byte every 2 s from each, as long as the service keeps them.
  std::thread trickle([&] {
    const std::string header = "ET /api/tune HTTP/1.1\r\nHost: x\r\n";
    // Every 2 s, with stop checked every 100 ms, each connection gets the next byte of the request
    // after its "G", wrapping back to the start of the string; the headers never end.
    for (size_t step = 0; !stop; ++step) {
      for (int fd : slow) sendAll(fd, header.substr(step % header.size(), 1));
      for (int i = 0; i < 20 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const std::string request = "GET /api/tune/tune01 HTTP/1.1\r\nHost: x\r\n" + signedHeaders() + "\r\n";
  std::vector<double> latencies;
  const int fd = connectTo(server.apiPort());
  const auto end = Clock::now() + std::chrono::seconds(8);
  int failed = 0;
  // One kept-alive connection sends signed requests back to back for 8 s and stops at the first
  // send failure or non-200 answer.
  while (Clock::now() < end) {
    const auto start = Clock::now();
    if (!sendAll(fd, request) || readAnswer(fd) != 200) {
      ++failed;
      break;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  stop = true;
  trickle.join();
  ::close(fd);
  for (int s : slow) ::close(s);
  std::sort(latencies.begin(), latencies.end());
  // Takes index q*(n-1) rounded down, so with 101 latencies p99 is index 99; with none it gives
  // -1.
  const auto at = [&](double q) {
    return latencies.empty() ? -1 : latencies[size_t(q * (latencies.size() - 1))];
  };
  std::printf(
      "%zu slow connections open; a normal client: %zu requests in 8 s, p50 %.2f ms, p99 %.2f ms, max %.2f "
      "ms%s\n",
      slow.size(), latencies.size(), at(0.5), at(0.99), latencies.empty() ? -1 : latencies.back(),
      failed ? ", then failed" : "");
}

void distinctReads(const ServerProcess& server) {
  const double before = server.residentMb();
  const int fd = connectTo(server.apiPort());
  const std::string headers = signedHeaders();
  int answered = 0;
  for (int i = 0; i < 10000; ++i) {
    // Odd i adds an unknown parameter named by i; even i varies limit over 1..100 and page over
    // 0..49.
    const std::string target =
        i % 2 ? "/api/song?limit=20&unknown=" + std::to_string(i)
              : "/api/song?limit=" + std::to_string(1 + i % 100) + "&page=" + std::to_string(i / 200);
    if (!sendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n")) break;
    if (readAnswer(fd) == 200) ++answered;
  }
  ::close(fd);
  std::printf("10,000 distinct GETs (%d answered): %.0f MB before, %.0f MB after\n", answered, before,
              server.residentMb());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_server_limits BUILD_DIR\n");
    return 2;
  }
  // Raises the open-file limit to its hard maximum, so the 1000 slow sockets and the flood
  // connections fit.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  const QString build = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  try {
    for (void (*scenario)(const ServerProcess&) : {headerFlood, badUploads, slowClients, distinctReads}) {
      // Each scenario gets a fresh server process, destroyed at the end of its turn, so no figure
      // carries over another scenario's memory.
      const ServerProcess server(build);
      std::printf("(server at start: %.0f MB)\n", server.residentMb());
      scenario(server);
      std::fflush(stdout);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
