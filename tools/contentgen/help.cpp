// "Help": the user's guide, a few Russian HTML pages opened in the browser by "Справка" (F1). One page
// per page of the program, one per effect category (its effects listed from the effect catalogue,
// with the catalogue's sample picture), the view and settings, and an index that links them all.
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/catalogue.h"
#include "tools/contentgen/contentgen.h"

namespace virmeya::contentgen {

namespace {

// One help page: the file it is written to inside the Help folder, the title used both in the
// page's <title> and as its link text in the sidebar, and the body markup.
struct Page {
  // A name relative to the Help folder. Names starting with "effects-" mark category pages, which
  // navigation() groups under their own heading and lists by a shortened title.
  std::string file;
  // For category pages this has the form "Эффекты: caption". navigation() keeps only what follows
  // the first space, so that prefix must stay a single word followed by a space.
  std::string title;
  std::string body;  // HTML inside <main>
};

// The stylesheet every page links by the relative href "style.css", so it has to sit in the same
// folder as the pages. The classes it styles (shot, sample, tip, cards, here) are the ones the
// page bodies and navigation() emit.
const char* const kStyle = R"(body { margin: 0; font: 16px/1.55 "DejaVu Sans", "Segoe UI", Arial, sans-serif; color: #1e2329; background: #f4f5f7; }
header { background: linear-gradient(90deg, #16225c, #40247a 55%, #b04e78); color: #fff; padding: 18px 32px; }
header a { color: #fff; text-decoration: none; font-weight: bold; font-size: 22px; letter-spacing: 2px; }
header span { opacity: .8; margin-left: 14px; }
.wrap { display: flex; max-width: 1100px; margin: 0 auto; }
nav { width: 240px; flex: none; padding: 22px 16px; }
nav h3 { font-size: 13px; text-transform: uppercase; color: #69707a; margin: 18px 0 6px; }
nav a { display: block; color: #1f4f9f; text-decoration: none; padding: 3px 8px; border-radius: 4px; }
nav a:hover, nav a.here { background: #dde7f7; }
main { flex: 1; background: #fff; margin: 22px 16px 40px 0; padding: 26px 36px; border-radius: 8px; box-shadow: 0 1px 4px rgba(0,0,0,.08); }
h1 { margin-top: 0; color: #24306b; }
h2 { color: #2f3f86; border-bottom: 1px solid #e3e6eb; padding-bottom: 4px; margin-top: 28px; }
kbd { background: #eef0f3; border: 1px solid #c8ced6; border-bottom-width: 2px; border-radius: 3px; padding: 0 5px; font-size: 14px; }
table { border-collapse: collapse; width: 100%; margin: 10px 0; }
th, td { text-align: left; padding: 6px 10px; border-bottom: 1px solid #e3e6eb; vertical-align: top; }
th { background: #f1f3f6; }
.shot { display: block; max-width: 100%; margin: 14px 0 20px; border-radius: 6px; box-shadow: 0 2px 10px rgba(0,0,0,.25); }
.sample { float: right; margin: 0 0 12px 20px; border-radius: 6px; box-shadow: 0 2px 8px rgba(0,0,0,.2); }
.tip { background: #fff7e0; border-left: 4px solid #f0b400; padding: 8px 14px; border-radius: 4px; }
ol li, ul li { margin: 4px 0; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(180px, 1fr)); gap: 14px; }
.cards a { display: block; text-decoration: none; color: #1e2329; background: #f7f8fa; border-radius: 6px; padding: 8px; text-align: center; }
.cards img { width: 100%; border-radius: 4px; }
)";

// Copies a string-like value, such as a catalogue caption, into a std::string so it can take part
// in the + chains that build the markup.
std::string text(std::string_view s) { return std::string(s); }

// A picture of the window that the build takes after drawing the content (missing in a build
// without the desktop program: the page then simply goes without it).
std::string shot(const std::string& name, const std::string& caption) {
  // The path is relative to the Help folder (Help/shots/<name>.jpg). The onerror handler makes the
  // browser drop the img element when that file cannot be loaded, so the page still reads
  // correctly without its screenshot.
  return "<img class=\"shot\" src=\"shots/" + name + ".jpg\" alt=\"" + caption + "\" onerror=\"this.remove()\">\n";
}

// Category 3 gives "effects-3.html". The index cards, the effects page and the page list all call
// this, so links and written files always agree.
std::string categoryFile(int category) { return "effects-" + std::to_string(category) + ".html"; }

// The catalogue's sample picture for a category (the catalogue button that opens it), or "".
std::string samplePicture(int category) {
  // A button's position in this list is the file name of its picture. If the first button whose
  // category is 2 sits at index 5, the result is "../Catalogue/5.jpg", one folder above Help.
  const auto buttons = catalogueButtons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Returns on the first match, so when several buttons share a category, the earliest one
    // supplies the picture.
    if (buttons[i].category == category) return "../Catalogue/" + std::to_string(i) + ".jpg";
  }
  // An empty string when no button has this category. Callers test empty() and then leave the
  // image out.
  return {};
}

// Indexed by category number, in the same order as effectCategory(c). Each text finishes the
// sentence categoryBody starts with "Эффекты категории «caption» ", so every entry begins in lower
// case with a verb.
const char* const kCategoryIntro[kCategoryCount] = {
    "меняют цвета фотографии: цветовой тон, колоризация, тонирование градиентом, насыщенность и "
    "соляризация. Миниатюры показывают варианты каждого эффекта — выберите понравившийся.",
    "добавляют к снимку свет: ночные свечения, обычное и особое освещение, огни разных цветов, прожекторы "
    "и вспышки. У каждого из них есть окно «Настройка» с яркостью и способом наложения света.",
    "изменяют форму изображения: рыбий глаз, закручивание и волны.",
    "простые и быстрые приёмы: яркость и контраст, баланс белого, отражение и поворот, размытие и шум. "
    "Хорошая отправная точка для знакомства с программой.",
    "сочетают несколько приёмов сразу: мозаика, кубизм, комбинации эффектов и мульти-фото.",
    "превращают фотографию в рисунок или старинный снимок: гравюра, карандаш, выжигание по дереву, книжная "
    "иллюстрация, светящиеся контуры, неровная поверхность.",
    "добавляют природные явления: луну и звёзды, дождь, снег и облака, огонь и молнии, ночь.",
};

// "1 вариант", "3 варианта", "12 вариантов".
std::string variants(int n) {
  // The 11..14 test runs before the last-digit tests, because those numbers take the "many" form
  // whatever their last digit.
  const int tens = n % 100, ones = n % 10;
  // Traces: 1 → "вариант", 3 → "варианта", 12 → "вариантов", 21 → "вариант", 112 (tens 12) →
  // "вариантов", 0 → "вариантов".
  const char* word = (tens >= 11 && tens <= 14) ? "вариантов" : ones == 1 ? "вариант" : (ones >= 2 && ones <= 4) ? "варианта" : "вариантов";
  return std::to_string(n) + " " + word;
}

// Builds the body of the page for category c, in this order: the heading, an optional floated
// sample picture, the intro sentence, a screenshot, how to open the category, a table with one row
// per effect item, and fixed steps for applying an effect.
std::string categoryBody(int c) {
  const EffectCategory& cat = effectCategory(c);
  std::string b = "<h1>Эффекты: " + text(cat.caption) + "</h1>\n";
  const std::string sample = samplePicture(c);
  // The class "sample" floats the 300-pixel picture to the right of the text. Nothing is added
  // when samplePicture found no button for this category.
  if (!sample.empty()) b += "<img class=\"sample\" src=\"" + sample + "\" width=\"300\" alt=\"\">\n";
  b += "<p>Эффекты категории «" + text(cat.caption) + "» " + kCategoryIntro[c] + "</p>\n";
  b += shot("effects-" + std::to_string(c), "Страница «Эффекты», категория «" + text(cat.caption) + "»");
  b += "<p>Чтобы открыть категорию, выберите в меню «Эффекты» пункт «" + text(cat.caption) +
       "» или нажмите кнопку «Эффекты» на панели инструментов и вкладку «" + text(cat.caption) + "».</p>\n";
  b += "<h2>Эффекты категории</h2>\n<table><tr><th>Эффект</th><th>Как выбирается</th><th>Настройка</th></tr>\n";
  for (const EffectItem& item : cat.items) {
    // Effects that show a panel are set with parameters rather than thumbnails, so the thumbnail
    // count is stated only for the others.
    const std::string how = item.showsPanel() ? "параметры на панели страницы"
                                              : variants(item.thumbnailCount) + " в миниатюрах";
    // The third column shows a dash for items whose setup is not enabled.
    b += "<tr><td>" + text(item.caption) + "</td><td>" + how + "</td><td>" +
         (item.setupEnabled() ? "есть, кнопка «Настройка»" : "—") + "</td></tr>\n";
  }
  b += "</table>\n";
  // The same text appears on every category page; only the heading, intro, picture and table
  // differ.
  b += R"(<h2>Как применить</h2>
<ol>
<li>Выберите эффект в списке над миниатюрами.</li>
<li>Щёлкните миниатюру, чтобы выбрать вариант, или дважды щёлкните её, чтобы сразу применить.</li>
<li>При необходимости выберите область обработки в списке «Обрабатывать» и включите «Прозрачность», чтобы ослабить эффект.</li>
<li>Нажмите «OK». Кнопка «Отмена» возвращает фотографию к состоянию до эффекта.</li>
</ol>
<p class="tip">Нажатие «OK» ещё раз заменяет предыдущий результат, а не добавляет к нему: эффект каждый раз
строится от фотографии, какой она была до него. Чтобы наложить эффекты один на другой, перейдите к другому
эффекту или странице — результат закрепится.</p>
)";
  return b;
}

// Builds every page in sidebar order: the index, the program pages, then one page per category.
// navigation() inserts its category heading before the first "effects-" file, so the category
// pages must come last and together. "effects.html" lacks the hyphen and stays among the program
// pages.
std::vector<Page> pages() {
  std::vector<Page> list;
  std::string categories;
  // The category cards are built once and reused by both the index and effects.html.
  for (int c = 0; c < kCategoryCount; ++c) {
    const std::string sample = samplePicture(c);
    // A card shows an image only when a sample exists. The <br> and the caption are always
    // present, so every category still gets a text link.
    categories += "<a href=\"" + categoryFile(c) + "\">" +
                  (sample.empty() ? std::string() : "<img src=\"" + sample + "\" alt=\"\">") + "<br>" +
                  text(effectCategory(c).caption) + "</a>\n";
  }
  // The index must remain the file named index.html, because the header of every page links there.
  // The links in its list name the files pushed below, so renaming a page means changing both
  // places.
  list.push_back({"index.html", "Руководство пользователя", R"(<h1>Вирмея — руководство пользователя</h1>
<p>Вирмея — домашняя студия фотоэффектов. Откройте фотографию, при желании поправьте яркость, цвет и кадр,
выберите художественные эффекты из иллюстрированных каталогов, украсьте снимок рамкой, маской, надписью или
соберите коллаж — и сохраните или напечатайте результат. Любое действие можно отменить.</p>
<h2>Быстрый старт</h2>
<ol>
<li>Нажмите «Открыть» на панели инструментов или <kbd>Ctrl</kbd>+<kbd>O</kbd> и выберите фотографию.</li>
<li>Нажмите «Эффекты», выберите категорию и дважды щёлкните понравившуюся миниатюру.</li>
<li>Нажмите «Оформление» и выберите рамку или надпись.</li>
<li>Сохраните результат: <kbd>Ctrl</kbd>+<kbd>S</kbd>.</li>
</ol>
<h2>Страницы программы</h2>
<ul>
<li><a href="open.html">Открытие фотографии</a> — недавние файлы и режимы обработки.</li>
<li><a href="edit.html">Редактирование</a> — яркость, контраст, цвет, поворот и кадрирование.</li>
<li><a href="effects.html">Эффекты</a> — семь категорий художественных эффектов.</li>
<li><a href="montage.html">Монтаж</a> — совмещение с другой картинкой и коллажи.</li>
<li><a href="decor.html">Оформление</a> — рамки, маски, границы, украшения и надписи.</li>
<li><a href="save.html">Сохранение и печать</a> — форматы, качество JPEG, быстрый экспорт.</li>
<li><a href="view.html">Вид и настройки</a> — масштаб, полноэкранный просмотр, скины, панели.</li>
</ul>
<h2>Категории эффектов</h2>
<div class="cards">
)" + categories + "</div>\n"});

  list.push_back({"open.html", "Открытие фотографии", R"(<h1>Открытие фотографии</h1>
)" + shot("open", "Открытие фотографии") + R"(<p>С этой страницы начинается работа. На ней собраны ссылки «Открыть новый файл», «Справочная система» и
«Посетить сайт программы», миниатюры недавних файлов и, после открытия снимка, кнопки режимов обработки.</p>
<h2>Как открыть снимок</h2>
<ul>
<li>Кнопка «Открыть» на панели инструментов, пункт меню «Файл › Открыть» или <kbd>Ctrl</kbd>+<kbd>O</kbd>.</li>
<li>Двойной щелчок по миниатюре в списке «Недавние файлы», либо щелчок и кнопка «Открыть выбранный файл».</li>
</ul>
<p>Программа читает JPEG, PNG, TIFF, GIF, BMP, PCX, ICO, TGA, PNM и WebP. Открытый снимок вписывается в окно;
маленькие фотографии показываются в натуральную величину.</p>
<h2>Режимы обработки</h2>
<p>Кнопки «Редактировать», «Эффекты», «Монтаж фото» и «Оформление» ведут на соответствующие страницы — так же,
как кнопки панели инструментов.</p>
<p class="tip">Если снимок был изменён и не сохранён, перед открытием другого программа спросит «Сохранить изображение?».</p>
)"});

  list.push_back({"edit.html", "Редактирование", R"(<h1>Редактирование</h1>
)" + shot("edit", "Редактирование") + R"(<p>Страница «Редактирование» исправляет снимок перед обработкой. Изменения видны сразу в маленьком окне
предварительного просмотра, а кнопка «Применить» переносит их на фотографию.</p>
<h2>Вкладки</h2>
<table><tr><th>Вкладка</th><th>Что делает</th></tr>
<tr><td>Яркость</td><td>яркость, контрастность и насыщенность</td></tr>
<tr><td>Оттенки</td><td>оттенок и светлота</td></tr>
<tr><td>Баланс</td><td>цветовой баланс: голубой — красный, пурпурный — зелёный, жёлтый — синий</td></tr>
<tr><td>Поворот</td><td>поворот на любой угол ползунком или числом, кнопки « 90 влево » и «90 вправо»</td></tr>
<tr><td>Кадрировать</td><td>выделите рамку на фотографии мышью; список «Пропорции» и флажок «Портретные пропорции» задают её форму</td></tr>
</table>
<p>«Применить» переносит изменения активной вкладки на фотографию, «Сброс» возвращает ползунки к нулю.
Ползунки разных вкладок не складываются: применяется только вкладка, открытая в момент нажатия.</p>
<h2>Меню «Изображение»</h2>
<p>Отражение зеркально и вертикально, изменение размера, автоматическое улучшение, монохромный снимок,
повышение резкости и тень — каждая команда выполняется одним щелчком и отменяется <kbd>Ctrl</kbd>+<kbd>Z</kbd>.</p>
<p class="tip">«Правка › Вернуться к исходному» загружает файл заново, каким он был при открытии.</p>
)"});

  // Built in steps because the runtime categories string has to be appended after the raw literal
  // and the screenshot markup.
  std::string effectsBody = R"(<h1>Эффекты</h1>
)" + shot("effects", "Страница «Эффекты»") + R"(<p>Страница «Эффекты» — сердце программы. Эффекты разделены на семь категорий; у каждого эффекта есть
полоса миниатюр с вариантами, построенными по вашей фотографии.</p>
<h2>Порядок работы</h2>
<ol>
<li>Выберите вкладку категории, затем эффект в списке.</li>
<li>Щёлкните миниатюру, чтобы выбрать вариант; двойной щелчок сразу применяет его.</li>
<li>Список «Обрабатывать» ограничивает эффект областью снимка (центр, края, верх, низ…).</li>
<li>«Прозрачность» и ползунок рядом ослабляют эффект, смешивая его с исходным снимком.</li>
<li>«Настройка» открывает дополнительные параметры эффекта, если они есть.</li>
</ol>
<p>«Каталог эффектов» (меню «Эффекты» или кнопка панели инструментов) показывает все категории с примерами.</p>
<h2>Категории</h2>
<div class="cards">
)";
  // The same cards as on the index, closing the "cards" grid opened at the end of the literal
  // above.
  effectsBody += categories + "</div>\n";
  list.push_back({"effects.html", "Эффекты", effectsBody});

  list.push_back({"montage.html", "Монтаж", R"(<h1>Монтаж</h1>
)" + shot("montage", "Монтаж") + R"(<p>Страница «Монтаж» совмещает фотографию с другой картинкой одним из шести способов и вставляет снимок
в шаблоны коллажей.</p>
<h2>Совмещение</h2>
<ol>
<li>Выберите картинку из каталога или свою кнопкой выбора изображения.</li>
<li>Выберите способ совмещения и перетащите картинку мышью; за уголки рамки её можно растянуть.</li>
<li>Подтвердите результат — он станет частью фотографии.</li>
</ol>
<h2>Коллажи</h2>
<p>Выберите шаблон коллажа — фотография займёт в нём своё место. Переход на другую страницу без подтверждения
отменяет неподтверждённый монтаж.</p>
)"});

  list.push_back({"decor.html", "Оформление", R"(<h1>Оформление</h1>
)" + shot("decor", "Оформление") + R"(<p>Страница «Оформление» украшает готовый снимок. Вкладки страницы:</p>
<table><tr><th>Вкладка</th><th>Что делает</th></tr>
<tr><td>Шаблоны рамок и открыток</td><td>готовые рамки из каталога</td></tr>
<tr><td>Генератор рамок</td><td>рамка из текстуры с настраиваемой шириной и тенью; «Сохранять пропорции фотографии» не даёт рамке исказить снимок</td></tr>
<tr><td>Маски</td><td>фигурные края: снимок проступает сквозь маску</td></tr>
<tr><td>Границы</td><td>простые и узорные границы по краю</td></tr>
<tr><td>Украшения</td><td>картинки-наклейки: перетаскивайте и растягивайте их мышью</td></tr>
<tr><td>Надписи</td><td>текст выбранным шрифтом, цветом и положением</td></tr>
</table>
<p class="tip">Пока вы не подтвердили украшение, оно лежит поверх фотографии отдельным слоем. Переход на другую
страницу такой слой убирает.</p>
)"});

  list.push_back({"save.html", "Сохранение и печать", R"(<h1>Сохранение и печать</h1>
<ul>
<li><b>Сохранить фото</b> (<kbd>Ctrl</kbd>+<kbd>S</kbd>) — формат выбирается по расширению; для JPEG программа спросит качество.</li>
<li><b>JPEG - оптимизация</b> — сравните исходный снимок и JPEG при разном качестве и сглаживании, видя размер файла.</li>
<li><b>Быстрый экспорт</b> — BMP, JPEG, PNG, GIF или TIFF без лишних вопросов.</li>
<li><b>Печать изображения</b> (<kbd>Ctrl</kbd>+<kbd>P</kbd>) — с предварительным просмотром.</li>
<li><b>Копировать</b> (<kbd>Ctrl</kbd>+<kbd>C</kbd>) — снимок в буфер обмена.</li>
</ul>
)"});

  list.push_back({"view.html", "Вид и настройки", R"(<h1>Вид и настройки</h1>
)" + shot("skins", "Программа в оформлении «Тёмный»") + R"(<h2>Масштаб</h2>
<p>Колесо мыши над снимком меняет масштаб. Ползунок «Масштаб» под снимком задаёт его от 1 до 800 %;
«100%» (<kbd>Ctrl</kbd>+<kbd>A</kbd>) показывает снимок в натуральную величину, «Уместить» (<kbd>Ctrl</kbd>+<kbd>F</kbd>)
вписывает его в окно. Крупный снимок можно перетаскивать мышью.</p>
<h2>Полноэкранный просмотр</h2>
<p>Кнопка «Просмотр» или «Вид › Полноэкранный просмотр» показывает фотографию на весь экран. Закрыть — щелчок,
<kbd>Esc</kbd> или «Закрыть» в контекстном меню. Неподтверждённые украшения в этом просмотре не показываются.</p>
<h2>Оформление окна</h2>
<ul>
<li><b>Фон редактора</b> — цвет вокруг снимка.</li>
<li><b>Поддержка скинов › Включить / Отключить</b> — программа в своём оформлении или в стиле рабочего стола.</li>
<li><b>Варианты оформления</b> — светлое и тёмное, «Орех», «Океан», «Графит», высококонтрастное «Контраст» для
слабого зрения, «Мята» и «Слива». Выбор сразу меняет вид всех окон.</li>
<li><b>Панель редактирования › Справа / Слева</b> — сторона боковой панели.</li>
<li>Стрелка справа на панели масштаба переносит её наверх или вниз.</li>
</ul>
<h2>Что запоминается</h2>
<p>Размер и положение окна, стороны панелей, оформление, последняя категория эффектов и флажок «Сохранять
пропорции фотографии» сохраняются в файле <code>Conf.ini</code> при закрытии программы. Цвет фона записывается
в файл, но при каждом запуске фон снова серый.</p>
<h2>Клавиши</h2>
<table><tr><th>Клавиши</th><th>Команда</th></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>O</kbd></td><td>Открыть</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>S</kbd></td><td>Сохранить фото</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>P</kbd></td><td>Печать изображения</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>Z</kbd> / <kbd>Ctrl</kbd>+<kbd>Y</kbd></td><td>Отменить / Повторить</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>C</kbd></td><td>Копировать</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>A</kbd></td><td>Масштаб 100%</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>F</kbd></td><td>Уместить в окне</td></tr>
<tr><td><kbd>F1</kbd></td><td>Справка</td></tr>
<tr><td><kbd>F10</kbd></td><td>Выход</td></tr>
</table>
)"});

  // One page per category number, from 0 to kCategoryCount − 1, matching the names categoryFile()
  // gives the cards.
  for (int c = 0; c < kCategoryCount; ++c) {
    list.push_back({categoryFile(c), "Эффекты: " + text(effectCategory(c).caption), categoryBody(c)});
  }
  // The list is later walked twice: once to write each page, and once inside each page's
  // navigation().
  return list;
}

// Builds the sidebar for the page whose file is here. Every page becomes a link, and the one whose
// file equals here gets class "here" so the stylesheet highlights it.
std::string navigation(const std::vector<Page>& all, const std::string& here) {
  std::string n = "<nav>\n<h3>Страницы</h3>\n";
  for (const Page& p : all) {
    // The heading is added only before the first category page. Once appended, find() locates
    // "<h3>Категории" in n, and later category pages skip it.
    if (p.file.rfind("effects-", 0) == 0 && n.find("<h3>Категории") == std::string::npos) n += "<h3>Категории эффектов</h3>\n";
    // "Эффекты: Цвет" becomes "Цвет". If a category title had no space, find() would return npos,
    // and npos + 1 wraps to 0, so the whole title would be kept.
    const std::string title = p.file.rfind("effects-", 0) == 0 ? p.title.substr(p.title.find(' ') + 1) : p.title;
    n += "<a href=\"" + p.file + "\"" + (p.file == here ? " class=\"here\"" : "") + ">" + title + "</a>\n";
  }
  // The caller places this before <main> inside the .wrap flex row, so the sidebar sits to the
  // left of the content.
  return n + "</nav>\n";
}

// Creates any missing parent folders, then writes the content byte for byte. Binary mode prevents
// newline translation, so the UTF-8 text lands unchanged.
void write(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file << content;
  // Checked after writing, so a failure either to open or to write ends up here. The exception
  // names the path and stops writeHelp at that page.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Writes Help/style.css, then each page wrapped in a shared frame: a head declaring UTF-8 and
// linking the stylesheet, a header linking back to the index, the sidebar, and the page body
// inside <main>. These files go through write() rather than Output::jpeg, so they do not count
// toward out.written().
void writeHelp(Output& out) {
  const std::filesystem::path dir = out.root() / "Help";
  write(dir / "style.css", kStyle);
  // The pages are built once, before any is written, so each call to navigation() sees the
  // complete list.
  const std::vector<Page> all = pages();
  for (const Page& p : all) {
    // The title is followed by " — Вирмея" in the browser tab, while the sidebar shows the bare
    // title.
    write(dir / p.file, "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + p.title +
                            " — Вирмея</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
                            "<header><a href=\"index.html\">ВИРМЕЯ</a><span>Руководство пользователя</span></header>\n"
                            "<div class=\"wrap\">\n" +
                            navigation(all, p.file) + "<main>\n" + p.body + "</main>\n</div>\n</body>\n</html>\n");
  }
}

}  // namespace virmeya::contentgen
