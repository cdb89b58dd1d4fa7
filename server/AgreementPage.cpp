/*
 * Serves the static user agreement as an HTML page. The text is kept as a table of sections, each
 * with a heading and its paragraphs. agreementBody renders them in array order, escaping every
 * heading and paragraph. agreementPage wraps the result with htmlDocument and status 200.
 */
#include "server/WebPages.h"

#include <vector>

namespace server {
namespace {

// Sections of the agreement: a heading and its paragraphs, all plain text.
struct AgreementSection {
  std::string_view heading;
  std::vector<std::string_view> paragraphs;
};

// Entries are plain text. Any markup added here would be escaped and shown literally.
const AgreementSection kAgreementSections[] = {
    {"一、协议的接受",
     {"欢迎使用 Tunora。本协议是您与 Tunora 服务提供方之间关于使用 Tunora 应用及相关服务的约定。"
      "您使用手机号登录或以其他方式使用本服务，即表示您已阅读并同意本协议的全部内容。"}},
    {"二、账号",
     {"您需要使用本人的手机号码，通过短信验证码登录。首次登录时，系统会为该号码创建账号，"
      "您需要完善头像、昵称和性别后才能发布歌曲、投票、发送弹幕或关注他人。",
      "请妥善保管您的手机和验证码。因您自身原因导致账号被他人使用的，由您自行承担相应后果。"}},
    {"三、您发布的内容",
     {"您通过本服务填写的歌词、上传的封面和头像、发送的弹幕等内容，应由您本人创作或已获得合法授权，"
      "不得侵犯他人的著作权、肖像权、隐私权等合法权益。",
      "您保留对自己作品的权利，同时授权 Tunora 在本服务范围内存储、展示、播放和分享这些内容。"}},
    {"四、行为规范",
     {"您不得利用本服务发布违法、暴力、色情、诽谤、骚扰或广告信息，不得干扰本服务的正常运行，"
      "不得以自动化方式批量注册账号或发送内容。",
      "对于违反本协议的内容，Tunora 有权删除；情节严重的，可以暂停或终止相关账号的使用。"
      "其他用户可以通过“举报”功能向我们反映问题内容。"}},
    {"五、个人信息",
     {"我们仅收集提供服务所必需的信息，包括手机号码、您填写的资料、您发布的内容以及设备标识，"
      "并采取合理措施保护这些信息的安全。未经您同意，我们不会向第三方出售您的个人信息，"
      "法律法规另有规定的除外。"}},
    {"六、虚拟歌手与合成声音",
     {"应用中的虚拟歌手声音由程序合成，仅供您在本服务中创作和分享歌曲使用，"
      "不得用于冒充真实人物或从事违法活动。"}},
    {"七、服务的变更与中断",
     {"我们会尽力保证服务稳定，但可能因维护、升级或不可抗力暂停部分或全部服务。"
      "我们会在合理范围内提前通知，并尽快恢复。"}},
    {"八、协议的修改",
     {"我们可能根据需要修改本协议，修改后的协议会在本页面公布。您在协议修改后继续使用本服务的，"
      "视为接受修改后的协议。"}},
    {"九、联系我们", {"如您对本协议或本服务有任何疑问，可以通过应用内的反馈功能与我们联系。"}},
};

// The HTML is rebuilt on every call.
std::string agreementBody() {
  std::string body = "<main class=\"agreement\">\n<h1>Tunora 用户服务协议</h1>\n";
  for (const AgreementSection& section : kAgreementSections) {
    body += "<h2>" + escapeHtml(section.heading) + "</h2>\n";
    for (const std::string_view paragraph : section.paragraphs) {
      body += "<p>" + escapeHtml(paragraph) + "</p>\n";
    }
  }
  body += "</main>\n";
  return body;
}

}  // namespace

WebPage agreementPage() { return {200, htmlDocument("Tunora 用户服务协议", agreementBody())}; }

}  // namespace server
