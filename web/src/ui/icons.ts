// The interface's icons, all from one package. Add a name here before using a new icon, so every
// page draws the same picture for the same idea.
export type { Icon, IconProps } from '@tabler/icons-react';
export { IconArrowDown, IconCamera, IconGripVertical, IconMicrophone, IconSparkles, IconTextDecrease, IconTextIncrease } from '@tabler/icons-react';
export {
  IconAlertCircle, IconAlertTriangle, IconArrowLeft, IconArrowRight, IconArrowUp, IconAward, IconBell, IconBinary,
  IconBook, IconBooks, IconBrain, IconBriefcase, IconBulb, IconBuilding, IconBuildingCommunity, IconCalendar, IconCalendarCheck,
  IconCalendarEvent, IconCategory, IconCertificate, IconChartBar, IconCheck, IconChevronDown, IconChevronLeft,
  IconChevronRight, IconChevronsLeft, IconChevronsRight, IconChevronUp, IconCircleCheck, IconClipboardCheck, IconClock, IconClipboardList, IconCloudDownload, IconCode,
  IconCopy, IconCube, IconCube3dSphere, IconDatabase, IconDeviceDesktopAnalytics, IconDeviceFloppy, IconDeviceLaptop,
  IconDots, IconDownload, IconExternalLink, IconEraser, IconEye, IconEyeOff, IconFileCv, IconFileText, IconFilter, IconFlame, IconFlask,
  IconFlask2, IconHistory, IconHome, IconHourglass, IconId, IconInbox, IconInfoCircle, IconKey, IconLanguage, IconLayoutDashboard,
  IconLayoutSidebarLeftCollapse, IconLayoutSidebarLeftExpand, IconListCheck, IconLoader2, IconLock, IconLogout,
  IconMail, IconMaximize, IconMenu2, IconMinimize, IconMinus, IconMessageQuestion, IconMicroscope, IconMoodEmpty, IconMoon, IconNews, IconPaperclip, IconPencil, IconPhoto,
  IconPlayerPlay, IconPlaylist, IconPlus, IconPrinter, IconPresentation, IconReceipt, IconRefresh, IconReportAnalytics, IconRobot, IconRoute,
  IconSchool, IconSearch, IconSettings, IconShare, IconShoppingCart, IconStar, IconSun, IconTable, IconTags, IconTemplate, IconTerminal2,
  IconTestPipe, IconTrash, IconTrophy, IconUpload, IconUser, IconUserCircle, IconUsers, IconUsersGroup, IconUserSearch,
  IconUserStar, IconVideo, IconWifiOff, IconX, IconZoomIn, IconZoomOut, IconZoomReset, IconCpu, IconPlayerPause, IconRotate360,
  IconRepeat, IconPlayerStop,
} from '@tabler/icons-react';

/** Icon size in px for each place an icon appears. */
export const iconSize = { inline: 16, nav: 20, header: 22, state: 40 } as const;
