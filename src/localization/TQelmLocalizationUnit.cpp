/*
 * Holds the program's interface texts: a built-in table of defaults, plus localizations read from
 * bundled resource files in a key=value format. A localization is accepted only if it has every
 * built-in key. At startup the first one whose ISO code equals the saved language becomes active,
 * else the English LCID is chosen. A window list kept by an application-wide event filter lets a
 * language change reach every top-level window and, recursively, every object under it as a
 * WM_LOCALIZATIONCHANGED event. InitializeLocalizationManager and FinalizeLocalizationManager
 * create and free the one global manager.
 */
#include "localization/TQelmLocalizationUnit.h"

#include "settings/TQelmSettingsUnit.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

// Outside any namespace, as the resource macro requires.
static void InitLocalizationResources()
{
    // Registers the compiled "localization" resource; the default constructor calls this before
    // its loader looks up the "LOCALIZATION" resources, which it could not find otherwise.
    Q_INIT_RESOURCE(localization);
}

namespace {

// The fallback chosen when no loaded localization's ISO code matches the saved language.
constexpr quint32 EnglishLCID = 1033;
// The program's files are Windows-1251 (the English one is plain ASCII).
const QByteArray LocalizationEncoding = QByteArrayLiteral("windows-1251");

// The built-in texts, in file order.
const std::pair<const char16_t *, const char16_t *> BuiltInTexts[] = {
    {u"ProgramTitle", u"Кирвасол"},
    {u"EM_IncorrectPassword", u"Некорректный пароль, попробуйте ещё раз"},
    {u"EM_CustomError", u"Ошибка, попробуйте позднее"},
    {u"EM_UnknownError", u"Неизвестная ошибка"},
    {u"EM_IncorrectAuthCode", u"Некорректный код подверждения"},
    {u"EM_UsedPhone", u"Введенный телефон уже использован"},
    {u"EM_IncorrectPhone", u"Некорректный номер"},
    {u"EM_PasswordTooShort", u"Пароль не может быть короче %d символов"},
    {u"EM_InvalidPasswordConfirmation", u"Введенные пароли не совпадают"},
    {u"EM_IncorrectAuthData", u"Некорректные данные"},
    {u"EM_InputSearchQuery", u"Введите поисковый запрос"},
    {u"EM_RequestFailed", u"Не удалось выполнить запрос"},
    {u"EM_LastFMEmptyArtistSearchResult", u"По запросу \"%s\" ничего не найдено"},
    {u"EM_LastFMEmptyAlbumsSearchResult", u"По запросу \"%s\" ничего не найдено"},
    {u"EM_ImageLoadingFailed", u"Ошибка загрузки изображения"},
    {u"EM_ImageNotFound", u"Изображение не найдено"},
    {u"EM_NoArtistsFound", u"Исполнители не найдены"},
    {u"EM_NoAlbumsFound", u"Альбомы не найдены"},
    {u"EM_NoTracksFound", u"Треки не найдены"},
    {u"EM_NoArtistFound", u"Исполнитель не найден"},
    {u"EM_NoAlbumFound", u"Альбом не найден"},
    {u"EM_NoRelatedAlbumsFound", u"Похожие альбомы не найдены"},
    {u"EM_TrackNotFoundVK", u"Композиция отсутствует в базе VK"},
    {u"EM_TrackSearchError", u"При поиске композиции произошла ошибка"},
    {u"EM_CorruptedSavedTracksDB", u"Файл базы сохраненных станций повреждён"},
    {u"EM_SavedTracksDBNotOpened", u"Не удалось открыть файл базы сохраненных треков: %s"},
    {u"EM_NoLogicalDrive",
        u"Ошибка при попытке сохранить трек в папку на несуществующем диске %s. Пожалуйста, настройке папку для "
        u"сохранения музыки в настройках."},
    {u"EM_DownloadRefused", u"Сервер отказался отдать файл."},
    {u"EM_DownloadNoConnection", u"Не удалось связаться с сервером."},
    {u"EM_DownloadBrokenOff", u"Соединение оборвалось после %s."},
    {u"EM_DownloadStalled", u"Сервер перестал передавать данные после %s."},
    {u"EM_DownloadNotWritten", u"Не удалось записать файл в папку с музыкой."},
    {u"EM_DownloadNotRecorded",
        u"Файл сохранён в папке с музыкой, но его не удалось добавить в список скачанных треков."},
    {u"EM_DownloadFailed", u"Скачать не удалось."},
    {u"SZ_Bytes", u"%s байт"},
    {u"SZ_Kilobytes", u"%s КБ"},
    {u"SZ_Megabytes", u"%s МБ"},
    {u"EM_SingleInstanceFailed",
        u"Marvane Player не может запуститься: не удаётся обеспечить, чтобы работал только один плеер (%s)."},
    {u"CancelButton_Caption", u"Отмена"},
    {u"LoggedAs_String", u"Вы вошли как:"},
    {u"MF_SavedTracksRestored_Note",
        u"Файл сохранённых треков был повреждён и восстановлен из резервной копии: треки, скачанные после неё, больше "
        u"не показаны."},
    {u"MF_DownloadFailed_Note", u"Не удалось скачать %s."},
    {u"MF_DeleteFailed_Note", u"Не удалось удалить трек: %s"},
    {u"MF_PlaybackFailed_Note", u"Не удалось воспроизвести %s: соединение не установлено или оборвалось."},
    {u"MF_PlaybackStopped_Note", u"Воспроизведение остановлено: три трека подряд не удалось воспроизвести."},
    {u"MF_NoAudioFiles_Note", u"Нечего воспроизвести: здесь нет звуковых файлов."},
    {u"MF_FilesCut_Note", u"Воспроизводятся только первые %d звуковых файлов."},
    {u"MF_FilesSkipped_Note", u"Пропущено файлов, которые не являются звуковыми: %d."},
    {u"MF_DropToPlay_Text", u"Отпустите, чтобы слушать"},
    {u"MF_DeletePermanently_Confirm", u"Файл «%s» нельзя переместить в корзину. Удалить его навсегда?"},
    {u"MF_DeleteFromMyMusic_Confirm", u"Удалить «%s» из Моих аудиозаписей?"},
    {u"MF_DeleteButton_Caption", u"Удалить"},
    {u"MF_CloseWithDownloads_Confirm", u"Ещё идут загрузки: %s. Отменить их и закрыть окно?"},
    {u"MF_CancelDownloadsButton_Caption", u"Отменить загрузки и закрыть"},
    {u"MF_KeepOpenButton_Caption", u"Оставить окно открытым"},
    {u"MF_SettingsButton_Caption", u"Настройки"},
    {u"MF_LogoutButton_Caption", u"Выйти"},
    {u"WN_CloseButton_Caption", u"Закрыть"},
    {u"PC_PlayButton_Caption", u"Воспроизвести"},
    {u"PC_PauseButton_Caption", u"Пауза"},
    {u"PC_PrevButton_Caption", u"Предыдущий трек"},
    {u"PC_NextButton_Caption", u"Следующий трек"},
    {u"PC_MuteButton_Caption", u"Выключить звук"},
    {u"PC_VolumeTrackBar_Caption", u"Громкость"},
    {u"PC_PlaybackTrackBar_Caption", u"Позиция воспроизведения"},
    {u"SearchEdit_Placeholder", u"Введите название"},
    {u"MMI_Options_Caption", u"Настройки..."},
    {u"MMI_MusicFolder", u"Открыть папку с музыкой"},
    {u"MMI_Quit", u"Завершить %s"},
    {u"ALCI_DownloadButton_Hint", u"Скачать трек"},
    {u"ALCI_ExploreButton_Hint_Windows", u"Показать в папке"},
    {u"ALCI_ExploreButton_Hint_MacOS", u"Открыть в Finder"},
    {u"ALCI_DeleteButton_Hint", u"Удалить скачанный трек"},
    {u"ALCI_AddToMyMusicButton_Hint", u"Добавить в Мои аудиозаписи"},
    {u"ALCI_DeleteFromMyMusicButton_Hint", u"Удалить из Моих аудиозаписей"},
    {u"ALCI_AddedToMyMusicButton_Hint", u"Трек добавлен в Мои аудиозаписи"},
    {u"ALCI_LoadingIndicator_LoadedState_Hint", u"Трек скачан"},
    {u"ALCI_PlayButton_Hint", u"Воспроизвести"},
    {u"ALCI_PauseButton_Hint", u"Пауза"},
    {u"ALCI_ConnectingState_Text", u"соединение..."},
    {u"ALCI_PlayingState_Text", u"воспроизводится"},
    {u"ALCI_PausedState_Text", u"на паузе"},
    {u"ALCI_DownloadingState_Text", u"скачивается"},
    {u"ALCI_DownloadedState_Text", u"скачан"},
    {u"ALCI_SearchingState_Text", u"идёт поиск"},
    {u"ALCI_PlayNextMenuItem_Caption", u"Воспроизвести следующим"},
    {u"ALCI_AddToQueueMenuItem_Caption", u"Добавить в очередь"},
    {u"ALCI_OpenArtistMenuItem_Caption", u"Открыть страницу исполнителя"},
    {u"ALCI_CopyMenuItem_Caption", u"Копировать исполнителя и название"},
    {u"SaveTrackButton_SaveTrack_Hint", u"Скачать текущий трек"},
    {u"SaveTrackButton_SavedTrack_Hint", u"Текущий трек уже скачан"},
    {u"AddToMyMusicButton_AddTrack_Hint", u"Добавить текущий трек в Мои аудиозаписи"},
    {u"AddToMyMusicButton_AddedTrack_Hint", u"Текущий трек уже добавлен в Мои аудиозаписи"},
    {u"SaveTrackButton_Caption", u"Скачать"},
    {u"PC_CurrentPlaylistButton_Caption", u"Текущий плейлист"},
    {u"PC_RepeatButton_Caption", u"Повторять текущий трек"},
    {u"PC_ShuffleButton_Caption", u"Случайный порядок воспроизведения"},
    {u"PL_Queue_Heading", u"Очередь"},
    {u"PL_UpNext_Heading", u"Затем из плейлиста"},
    {u"PL_RemoveFromQueueButton_Hint", u"Убрать из очереди"},
    {u"MF_FilesQueued_Note", u"Добавлено в очередь: %d."},
    {u"MTCB_MyMusicTabButton_Caption", u"Мои аудиозаписи"},
    {u"MTCB_SearchTabButton_Caption", u"Поиск"},
    {u"MTCB_LocalTabButton_Caption", u"Загрузки"},
    {u"SMTB_SearchTrackButton_Caption", u"Поиск треков"},
    {u"SMTB_SearchArtistButton_Caption", u"Поиск исполнителей"},
    {u"SMTB_SearchAlbumButton_Caption", u"Поиск альбомов"},
    {u"CMVC_DescriptionText_Text", u"VK запрашивает код с изображения"},
    {u"CMVC_EnterButton_Caption", u"Ввод"},
    {u"CMVC_CaptchaEdit_Placeholder", u"Код с изображения"},
    {u"ASTB_AuthorizationTabButton_Caption", u"Вход"},
    {u"ASTB_SignupTabButton_Caption", u"Регистрация"},
    {u"APC_DescriptionText_Text",
        u"Введите логин и пароль от социальной сети ВКонтакте. Ваши личные данные не сохраняются и не используются."},
    {u"APC_Button_Caption", u"Войти"},
    {u"APC_LoginEdit_Placeholder", u"E-mail или номер телефона"},
    {u"APC_PasswordEdit_Placeholder", u"Пароль"},
    {u"SPC_DescriptionText_Text", u"Регистрация проходит через официальный сервер VK (vk.com)"},
    {u"SPC_SexMaleRadioButton_Caption", u"М"},
    {u"SPC_SexFemaleRadioButton_Caption", u"Ж"},
    {u"SPC_Button_Caption", u"Зарегистрироваться"},
    {u"SPC_FirstNameEdit_Placeholder", u"Имя"},
    {u"SPC_LastNameEdit_Placeholder", u"Фамилия"},
    {u"SPC_PhoneEdit_Placeholder", u"Телефон"},
    {u"SPC_PasswordEdit_Placeholder", u"Пароль"},
    {u"SPC_PasswordConfirmation_Placeholder", u"Подтверждение пароля"},
    {u"CPC_ConfirmDescriptionText_Text", u"Ожидайте SMS с кодом на введенный вами номер телефона"},
    {u"CPC_ConfirmButton_Caption", u"Подтвердить"},
    {u"CPC_RepeatCodeDescriptionText_Text", u"Если вы не получили код подтверждения, его можно запросить ещё раз"},
    {u"CPC_RepeatCodeButton_Caption", u"Запросить"},
    {u"CPC_RepeatCodeTypeSMSRadioButton_Caption", u"SMS"},
    {u"CPC_RepeatCodeTypeCallRadioButton_Caption", u"Звонок"},
    {u"CPC_NewSignupLabel_Caption", u"Новая регистрация"},
    {u"CPC_AuthCodeEdit_Placeholder", u"Код подтверждения"},
    {u"MDV_ArtistSimilarArtistsExpander_Caption", u"Похожие исполнители"},
    {u"MDV_ArtistTopAlbumsExpander_Caption", u"TOP 5 Альбомов"},
    {u"MDV_ArtistTopTracksExpander_Caption", u"TOP 5 Композиций"},
    {u"MDV_AlbumTracksExpander", u"Список композиций"},
    {u"NTH_BackToSearch", u"Назад к результатам поиска"},
    {u"NTH_GoToArtist", u"Назад к странице исполнителя"},
    {u"NTH_CloseAlbumGoToArtist", u"Закрыть альбом и перейти к странице исполнителя"},
    {u"MDV_Retry_Caption", u"Повторить"},
    {u"MDV_BioMore_Caption", u"Ещё"},
    {u"MDV_BioLess_Caption", u"Свернуть"},
    {u"MDV_RelatedAlbums_Caption", u"Другие альбомы: %s"},
    {u"NTH_Back", u"Назад (Alt+Влево)"},
    {u"NTH_Forward", u"Вперёд (Alt+Вправо)"},
    {u"SettingsForm_Title", u"Настройки %s"},
    {u"MC_UpdateOptionsListBoxItem", u"Обновление"},
    {u"MC_LangOptionsListBoxItem", u"Язык интерфейса"},
    {u"MOC_LocalizationExpander_Caption", u"Язык интерфейса"},
    {u"MOC_MusicFolderPathExpanderCheckBox_Caption", u"Изменить папку для скачивания музыки"},
    {u"MOC_MusicFolderPathDialog_Title", u"Выберите папку для скачивания музыки"},
    {u"UC_AutoUpdateCheckBox_Caption", u"Автоматически проверять обновления"},
    {u"UC_Update_Label_Caption", u"Проверить обновления"},
    {u"UC_AutoUpdateIntervalLabel_Caption", u"Период автообновления:"},
    {u"UC_AutoUpdateIntervalDailyListBoxItem_Caption", u"Раз в день"},
    {u"UC_AutoUpdateIntervalWeeklyListBoxItem_Caption", u"Раз в неделю"},
    {u"UC_AutoUpdateIntervalMonthlyListBoxItem_Caption", u"Раз в месяц"},
    {u"UC_AutoUpdateIntervalNeverListBoxItem_Caption", u"Никогда"},
    {u"Update_UpdateChecking_Text", u"Идёт проверка обновлений"},
    {u"Update_NewVersionDetected", u"Обнаружена новая версия"},
    {u"Update_NewFeatures_Text", u"Что нового"},
    {u"Update_DownloadConfirmation_Text", u"Нажмите OK, чтобы начать загрузку"},
    {u"Update_NoUpdates_Text", u"Обновлений не найдено"},
    {u"Update_UpdateError_Text", u"При загрузке произошла ошибка, попробуйте позднее"},
    {u"Update_UpdateSuccess_Text",
        u"Загрузка завершена, нажмите OK, чтобы закрыть программу и запустить установку новой версии"},
    {u"Update_UpdateProgress_Text", u"загрузка"},
    {u"Update_Dialog_Heading", u"Обнаружена новая версия программы"},
    {u"Update_Dialog_Version", u"Версия  %s"},
    {u"Update_Dialog_SkipVersion", u"пропустить эту версию"},
    {u"Update_Dialog_DownloadPageButton", u"Перейти на страницу загрузки"},
    {u"Update_Dialog_CloseButton", u"Закрыть"},
    {u"Update_NoNewVersions_Text", u"Новых версий программы не обнаружено!"},
    {u"Update_CheckFailed_Text", u"Не удалось проверить обновление программы"},
    {u"Update_CheckFailed_Hint", u"Проверьте подключение к сети"},
    {u"APC_RetryButton_Caption", u"Повторить"},
    {u"APC_SessionCheckFailed_Text",
        u"Не удалось связаться с VK, чтобы проверить вход. Проверьте подключение и повторите попытку."},
    {u"APC_SignedUp_Note", u"Аккаунт создан. Войдите, указав номер телефона и пароль."},
    {u"AVP_DescriptionText_Text", u"Введите код из сообщения VK или из приложения для генерации кодов."},
    {u"SPC_FieldStatusOK_Text", u"Подходит"},
    {u"MF_LogoutNotStored_Note",
        u"Не удалось удалить сеанс с диска (%s): при следующем запуске вход может выполниться снова."},
    {u"SearchEdit_ClearButton_Caption", u"Очистить поиск"},
    {u"AP_ShowPasswordButton_Caption", u"Показать пароль"},
    {u"AP_ShowPasswordButton_Hint", u"Показывает или скрывает введённые символы (Ctrl+Shift+H)"},
    {u"AP_CapsLockOn_Note", u"Включён Caps Lock"},
    {u"SO_TrackNotificationsCheckBox_Caption", u"Сообщать о новой композиции, пока окно в фоне"},
    {u"MOC_MusicFolderNotWritable_Text",
        u"В папку \"%s\" нельзя записывать файлы. Папка для музыки осталась прежней; выберите другую."},
    {u"UC_Version_Label_Caption", u"Версия %s"},
    {u"UC_LastCheck_Label_Caption", u"Последняя проверка: %s"},
    {u"UC_NeverChecked_Label_Caption", u"Ещё не проверялось"},
    {u"MDV_Loading_Text", u"загрузка"},
};

} // namespace

// Null before InitializeLocalizationManager and again after FinalizeLocalizationManager.
TQelmLocalizationManager *LocalizationManager = nullptr;

// The displayed name and strings go to the base class; the ISO code is kept here for startup
// selection and GetActiveLocalizationISOCode.
TQelmLocalization::TQelmLocalization(
    quint32 ALocaleID, QString ADisplayedNameA, QString AISOCode, const TLocalizationStringArray &AStrings) :
      TLocalization(ALocaleID, std::move(ADisplayedNameA), AStrings),
      FISOCode(std::move(AISOCode))
{
}

QString TQelmFileParser::ValueOfName(const QString &Name, const QString &MissingMessage) const
{
    // Scans every line of the file, [Data] section included, and returns the first match. The key
    // is the text before the first "=", compared without case, so "isocode=de" answers "ISOCode"
    // with "de". A line starting with "=" or holding none is passed over.
    for (const QString &line : FileStrings) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    throw Exception(MissingMessage);
}

quint32 TQelmFileParser::GetLCID()
{
    const QString text = ValueOfName(QStringLiteral("LCID"), QStringLiteral("No LCID found in file"));
    bool ok = false;
    // "LCID=1033" gives 1033; any non-decimal text throws with the text quoted, and the whole file
    // is then rejected in Load.
    const quint32 lcid = text.toUInt(&ok, 10);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return lcid;
}

QString TQelmFileParser::GetDisplayedName()
{
    return ValueOfName(QStringLiteral("DisplayedName"), QStringLiteral("No displayed name found in file"));
}

QString TQelmFileParser::GetISOCode()
{
    return ValueOfName(QStringLiteral("ISOCode"), QStringLiteral("No ISO code found in file"));
}

TLocalizationStringArray TQelmFileParser::GetStrings()
{
    qsizetype header = -1;
    // The first "[Data]" line, matched without case, starts the strings; a file without one
    // throws.
    for (qsizetype i = 0; i < FileStrings.size() && header < 0; ++i)
        if (FileStrings[i].compare(QLatin1String("[Data]"), Qt::CaseInsensitive) == 0)
            header = i;
    if (header < 0)
        throw Exception(QStringLiteral("No data header found in file"));
    TLocalizationStringArray strings;
    for (qsizetype i = header + 1; i < FileStrings.size(); ++i) {
        const QString &line = FileStrings[i];
        // Empty lines and lines starting with "#" are comments. The rest must have a key: "Key="
        // yields an empty value, while "=Text" or a bare "Text" throws and the whole file is
        // dropped. A repeated key is appended again, in file order.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A line without "=" has no key either.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            throw Exception(QStringLiteral("Empty param name"));
        strings.push_back({line.left(eq), line.mid(eq + 1)});
    }
    return strings;
}

std::unique_ptr<TLocalization> TQelmFileParser::CreateLocalization()
{
    // All four reads happen before the object is built, so a file missing any part throws and
    // yields no partial localization.
    QString displayedName = GetDisplayedName();
    QString isoCode = GetISOCode();
    const TLocalizationStringArray strings = GetStrings();
    return std::make_unique<TQelmLocalization>(GetLCID(), std::move(displayedName), std::move(isoCode), strings);
}

TQelmLocalizationManager::TQelmLocalizationManager()
{
    // Defaults must come before Load: its completeness check runs over DefaultValues' keys, and
    // over an empty set all_of is true, so every file would pass.
    InitializeDefaultValues();
    InitLocalizationResources();
    TQelmResourcesLocalizationLoader loader(
        QStringLiteral("LOCALIZATION"),
        [](QIODevice &Stream, const QByteArray &Encoding) {
            return std::make_unique<TQelmFileParser>(Stream, Encoding);
        },
        LocalizationEncoding);
    Load(loader);
}

// Takes the loader from outside but applies the same defaults and completeness check as the
// resource-based constructor.
TQelmLocalizationManager::TQelmLocalizationManager(ILocalizationLoader &Loader)
{
    InitializeDefaultValues();
    Load(Loader);
}

void TQelmLocalizationManager::Load(ILocalizationLoader &Loader)
{
    const int count = Loader.GetCount();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<TLocalization> localization;
        try {
            // Any std::exception from reading a file, such as a parser's Exception, only skips
            // that index; the rest still load.
            localization = Loader.GetLocalization(i);
        } catch (const std::exception &) {
            continue; // a malformed file is skipped without a word
        }
        // A localization lacking even one built-in key is dropped as well, so every kept one can
        // answer every key.
        const bool complete = std::all_of(DefaultValues.keyBegin(), DefaultValues.keyEnd(),
            [&](const QString &Key) { return localization->ContainsKey(Key); });
        if (complete)
            FLocalizations.push_back(std::move(localization));
    }
}

void TQelmLocalizationManager::InitializeDefaultValues()
{
    // This table is the completeness bar: adding an entry to BuiltInTexts makes every file without
    // that key get rejected at load.
    for (const auto &[key, text] : BuiltInTexts)
        DefaultValues.insert(QString::fromUtf16(key), QString::fromUtf16(text));
}

QString TQelmLocalizationManager::GetActiveLocalizationISOCode() const
{
    // A negative index means no localization is active, and "ru" is then reported.
    return ActiveLocalizationIndex() < 0 ? QStringLiteral("ru") : getLocalization(ActiveLocalizationIndex())->ISOCode();
}

TQelmLocalization *TQelmLocalizationManager::getLocalization(int Index) const
{
    // Only TQelmLocalization objects are ever loaded here.
    return static_cast<TQelmLocalization *>(TCustomLocalizationManager::getLocalization(Index));
}

void TQelmLocalizationManager::SelectStartupLocalization(const QString &Lang)
{
    // The loop runs only while the index is still -2, so the first localization whose ISO code
    // equals Lang exactly, case included, wins. If the index was already set on entry, nothing
    // changes.
    for (int i = 0; i < GetCount() && ActiveLocalizationIndex() == -2; ++i)
        if (getLocalization(i)->ISOCode() == Lang)
            SetActiveLocalizationIndex(i);
    // Only when nothing matched is the English LCID chosen.
    if (ActiveLocalizationIndex() == -2)
        SetActiveLCID(EnglishLCID);
}

namespace {

// The application's window list: the top-level widgets in the order they were
// created or became windows. Qt keeps its own in a set, in no stable order.
class TWindowList : public QObject
{
public:
    // Parented to the application object, so it is deleted with it. The filter on the application
    // receives the events of every object in the program.
    explicit TWindowList(QObject *Application) : QObject(Application)
    {
        GInstance = this;
        Application->installEventFilter(this);
    }
    // Clearing the instance lets DoActiveLocalizationChanged see that no list exists once the
    // application object is gone.
    ~TWindowList() override { GInstance = nullptr; }

    static const TWindowList *Instance() { return GInstance; }
    // Returned as QPointers so that a window deleted while the caller walks the copy reads as
    // null.
    QList<QPointer<QWidget>> Windows() const { return {FWindows.begin(), FWindows.end()}; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        // Only creation, reparenting and destruction can change whether a widget is a window;
        // every other event passes through untouched.
        if (!Watched->isWidgetType()
            || (type != QEvent::Create && type != QEvent::ParentChange && type != QEvent::Destroy))
            return false;
        // isWidgetType above makes this cast hold.
        auto *widget = static_cast<QWidget *>(Watched);
        // A destroyed widget always counts as no window, so it leaves the list even while isWindow
        // still reports true.
        const bool window = type != QEvent::Destroy && widget->isWindow();
        // Acting only when the state differs from membership keeps each widget at most once and
        // keeps it at the place where it first became a window.
        if (window != FWindows.contains(widget)) {
            if (window)
                FWindows.append(widget);
            else
                FWindows.removeOne(widget);
        }
        // Always false, so the filter never consumes an event.
        return false;
    }

private:
    QList<QWidget *> FWindows;
    static inline TWindowList *GInstance = nullptr;
};

// Runs as the application object is made, before any widget exists.
void InstallWindowList()
{
    // The object is owned by the application object through its parent, so it needs no explicit
    // delete.
    new TWindowList(QCoreApplication::instance());
}

} // namespace

// Registers InstallWindowList to run when the QCoreApplication is constructed, so no window is
// missed.
Q_COREAPP_STARTUP_FUNCTION(InstallWindowList)

void SendLocalizationChangedMessage(QObject *Target)
{
    // sendEvent delivers at once, so the target handles the change before any of its children,
    // depth first.
    QEvent message(WM_LOCALIZATIONCHANGED);
    QCoreApplication::sendEvent(Target, &message);
    // A handler may create or delete children: walk a guarded snapshot.
    QList<QPointer<QObject>> children;
    // The snapshot is taken after the target's own handler, so children it created get the message
    // and children it deleted are skipped.
    for (QObject *child : Target->children())
        children << child;
    for (const QPointer<QObject> &child : children)
        if (child)
            SendLocalizationChangedMessage(child);
}

void TQelmLocalizationManager::DoActiveLocalizationChanged()
{
    const TWindowList *windowList = TWindowList::Instance();
    if (!windowList)
        return; // no application object, so no windows either
    // A handler may create or delete windows: walk a guarded snapshot.
    const QList<QPointer<QWidget>> windows = windowList->Windows();
    for (const QPointer<QWidget> &window : windows)
        if (window && window->isWindow())
            SendLocalizationChangedMessage(window);
}

void InitializeLocalizationManager()
{
    // The manager and its files load before the settings are read, so the language choice below
    // always has the full list.
    LocalizationManager = new TQelmLocalizationManager();
    QString lang;
    try {
        lang = GetInstance<TQelmSettings>()->Lang();
    } catch (const Exception &) {
        // A "Lang" value of another data kind must not keep the program from
        // starting: it gets the fallback language.
    }
    // When the settings could not be read, Lang stays empty, and unless a localization's ISO code
    // matches it, the English fallback is chosen.
    LocalizationManager->SelectStartupLocalization(lang);
}

void FinalizeLocalizationManager()
{
    delete LocalizationManager;
    // Resetting the pointer makes a second call harmless, since deleting null does nothing.
    LocalizationManager = nullptr;
}
