/*
 * Walks a package section by section and line by line. For each statement form with a reach whose
 * keyword test the line passes, it records the target and a Chinese sentence on the effect.
 * ClassifyPath judges a path by its text alone and touches no disk, and PathWords turns the flags
 * it sets into clauses at the end of the sentence. A line can yield several records, one for each
 * form that passes, and a line without a known window verb or volume speed is dropped before it is
 * recorded.
 */
#include "reach.h"

#include "sections.h"
#include "tools/input/encoding.h"

namespace tamblo {

namespace {

std::string Quote(Text t) { return "“" + std::string(WholeGbkCharacters(t)) + "”"; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The words of a path's forms, after the path itself. A "?:" path with a
// pattern finds no file on any drive, and its last shell call carries no
// operation: it deletes nothing.
std::string PathWords(const PathForms& forms) {
  std::string out;
  // Returns before the other clauses are added, so "?:\a*" is not also said to match files on
  // every drive.
  if (forms.everyDrive && forms.wildcard) return "，但 ?: 和通配符一起用时什么也不删";
  if (forms.everyDrive) out += "，?: 表示每个驱动器（A: 到 Z: 中存在的每一个）上的同一文件";
  if (forms.wildcard) out += "，含通配符 * 或 ?：所有匹配的文件和文件夹，连同其中的一切";
  if (forms.relative) out += "，是相对路径：相对于运行时的当前文件夹，随启动方式而变";
  return out;
}

// The callers cast a table's number to WindowVerb, so the empty string after the switch catches a
// number that names no enumerator. Such a verb adds nothing, and a line with no other verb then
// counts as having none.
const char* WindowVerbWords(WindowVerb verb) {
  switch (verb) {
    case WindowVerb::Hide: return "隐藏";
    case WindowVerb::Show: return "显示";
    case WindowVerb::Maximize: return "最大化";
    case WindowVerb::Minimize: return "最小化";
    case WindowVerb::Close: return "关闭";
    case WindowVerb::Topmost: return "置顶";
    case WindowVerb::NotTopmost: return "取消置顶";
  }
  return "";
}

}  // namespace

PathForms ClassifyPath(Text path) {
  PathForms f;
  // substr clamps its length, so an empty or one-character path just compares unequal here.
  f.everyDrive = path.substr(0, 2) == "?:";
  // A drive needs its backslash: "C:a.txt" stays relative, and so does "\a.txt", which begins with
  // one backslash and not two. "?" passes as a drive letter, so "?:\a.txt" is not relative.
  const bool drive = path.size() >= 3 && (IsLetter(path[0]) || path[0] == '?') && path[1] == ':' && path[2] == '\\';
  f.relative = !drive && path.substr(0, 2) != "\\\\";
  // The "?" of "?:" is cut off before the search, or each path for every drive would count as a
  // wildcard: "?:\a.txt" leaves "\a.txt", which has none.
  const Text rest = f.everyDrive ? path.substr(2) : path;
  // Bytes, not characters: "*" and "?" are ASCII and never the second byte
  // of a double-byte character in code page 936.
  f.wildcard = rest.find_first_of("*?") != Text::npos;
  return f;
}

const char* ReachName(Reach reach) {
  switch (reach) {
    case Reach::None: return "none";
    case Reach::OpensFile: return "opens-file";
    case Reach::DeletesFiles: return "deletes-files";
    case Reach::EndsProcess: return "ends-process";
    case Reach::ChangesWindow: return "changes-window";
    case Reach::Shutdown: return "shutdown";
    case Reach::Restart: return "restart";
    case Reach::LocksInput: return "locks-input";
    case Reach::ChangesVolume: return "changes-volume";
    case Reach::SetsClipboard: return "sets-clipboard";
  }
  return "none";
}

std::vector<ReachLine> ListReach(const ScriptPackage& package) {
  std::vector<ReachLine> out;
  for (const SectionSpan& section : ListSections(package)) {
    for (int line = section.firstLine; line < section.endLine; ++line) {
      const Text text = package.Line(line);
      for (const StatementForm& form : kStatementForms) {
        if (form.reach == Reach::None || !PassesKeywordTest(form, text)) continue;
        ReachLine r{line, form.id, form.reach, {}, {}, {}, line == section.firstLine};
        const Text square = SquareText(text);
        switch (form.reach) {
          // Inside this switch, continue goes on with the next form and skips the push_back below.
          // This case only completes the switch, since the test above has already passed over
          // Reach::None.
          case Reach::None: continue;
          case Reach::OpensFile: {
            r.target = std::string(square);
            r.path = ClassifyPath(square);
            // The size is tested first because size() - 3 would wrap around on a shorter path and
            // make substr throw.
            const bool link = square.size() >= 3 && square.substr(square.size() - 3) == "lnk";
            r.words =
                "打开文件或程序" + Quote(square) + (link ? "（快捷方式：打开它指向的目标）" : "") + PathWords(r.path);
            break;
          }
          case Reach::DeletesFiles:
            r.target = std::string(square);
            r.path = ClassifyPath(square);
            r.words = "删除" + Quote(square) + "（不经确认；能放入回收站时放入回收站）" + PathWords(r.path);
            break;
          case Reach::EndsProcess:
            r.target = std::string(square);
            r.words = "结束所有名为" + Quote(square) + "的进程（不区分大小写）";
            break;
          case Reach::ChangesWindow: {
            const int end = StatementEnd(text);
            std::string verbs;
            for (const FormWord& verb : kWindowVerbs) {
              if (SuffixTest(text, end, verb.text)) verbs += WindowVerbWords(static_cast<WindowVerb>(verb.value));
            }
            if (verbs.empty()) continue;  // no verb: the line does nothing
            r.target = std::string(square);
            r.words = verbs + "标题为" + Quote(square) + "的窗口";
            break;
          }
          case Reach::Shutdown: r.words = "关闭计算机"; break;
          case Reach::Restart: r.words = "重启计算机"; break;
          case Reach::LocksInput: r.words = "锁定键盘和鼠标（直到“解除键盘鼠标锁定”）"; break;
          case Reach::ChangesVolume: {
            const FormWord* speed = FindWord(kVolumeSpeeds, square);
            if (speed == nullptr) continue;  // no speed: the line does nothing
            r.words = std::string(form.id == FormId::VolumeUp ? "增大" : "减小") + "主音量（" +
                      std::string(speed->text) + "速）";
            break;
          }
          case Reach::SetsClipboard:
            r.target = std::string(square);
            r.words = "把剪贴板的文字换成" + Quote(square) + "并粘贴";
            break;
        }
        // Added after the switch, so that the remark closes the sentence whatever the kind of
        // reach.
        if (r.firstLine) r.words += "（首行：只有跳转到这里才执行）";
        out.push_back(std::move(r));
      }
    }
  }
  return out;
}

}  // namespace tamblo
