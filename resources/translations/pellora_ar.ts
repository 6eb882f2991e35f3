<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar_EG">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Pellora Companion</source>
        <translation>حول Pellora Companion</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>الإصدار %1</translation>
    </message>
    <message>
        <source>Pairs this computer with a network display: cast, touch and send files.</source>
        <translation>يقرن هذا الحاسوب بشاشة على الشبكة: البث واللمس وإرسال الملفات.</translation>
    </message>
    <message>
        <source>© 2026 Pellora. Proprietary software; all rights reserved.</source>
        <translation>© 2026 Pellora. برنامج احتكاري؛ جميع الحقوق محفوظة.</translation>
    </message>
    <message>
        <source>The Poppins fonts are © 2020 The Poppins Project Authors, under the SIL Open Font License 1.1.</source>
        <translation>خطوط Poppins محفوظة © 2020 The Poppins Project Authors، بموجب رخصة SIL Open Font License 1.1.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>AddByAddressView</name>
    <message>
        <source>Add by address…</source>
        <translation>إضافة بالعنوان…</translation>
    </message>
    <message>
        <source>Add by address</source>
        <translation>إضافة بالعنوان</translation>
    </message>
    <message>
        <source>List a display by its IPv4 address</source>
        <translation>إضافة شاشة بعنوان IPv4 الخاص بها</translation>
    </message>
    <message>
        <source>Display address</source>
        <translation>عنوان الشاشة</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>إضافة</translation>
    </message>
    <message>
        <source>Add display</source>
        <translation>إضافة الشاشة</translation>
    </message>
</context>
<context>
    <name>ConnectionCheck</name>
    <message>
        <source>avahi-daemon is running, so displays that announce themselves can be found.</source>
        <translation>يعمل avahi-daemon، لذا يمكن العثور على الشاشات التي تعلن عن نفسها.</translation>
    </message>
    <message>
        <source>avahi-daemon is not running, so no display can be found on the network. Start it with: sudo systemctl enable --now avahi-daemon</source>
        <translation>لا يعمل avahi-daemon، لذا لا يمكن العثور على أي شاشة على الشبكة. شغّله بالأمر: sudo systemctl enable --now avahi-daemon</translation>
    </message>
    <message>
        <source>The control port could not be tried.</source>
        <translation>تعذّر اختبار منفذ التحكم.</translation>
    </message>
    <message>
        <source>The display at %1 takes connections on its control port (%2).</source>
        <translation>تقبل الشاشة ذات العنوان %1 الاتصالات على منفذ التحكم (%2).</translation>
    </message>
    <message>
        <source>The display at %1 refused a connection on its control port (%2): it may be starting, or its casting service has stopped. Restart the display and try again.</source>
        <translation>رفضت الشاشة ذات العنوان %1 الاتصال على منفذ التحكم (%2): ربما تكون قيد بدء التشغيل، أو توقفت خدمة البث فيها. أعد تشغيل الشاشة ثم حاول مرة أخرى.</translation>
    </message>
    <message>
        <source>The display at %1 did not answer on its control port (%2) within %3 seconds. Check that it is on and connected to the network.</source>
        <translation>لم تستجب الشاشة ذات العنوان %1 على منفذ التحكم (%2) خلال %3 ثانية. تأكد من أنها قيد التشغيل ومتصلة بالشبكة.</translation>
    </message>
    <message>
        <source>The display at %1 cannot be reached on its control port (%2): %3. Check that it is on and connected to the network.</source>
        <translation>يتعذّر الوصول إلى الشاشة ذات العنوان %1 على منفذ التحكم (%2): %3. تأكد من أنها قيد التشغيل ومتصلة بالشبكة.</translation>
    </message>
    <message>
        <source>The firewall (%1) lets the display&apos;s touches in (UDP port %2).</source>
        <translation>يسمح جدار الحماية (%1) بمرور لمسات الشاشة (منفذ UDP %2).</translation>
    </message>
    <message>
        <source>The firewall (%1) does not let the display&apos;s touches in (UDP port %2). To let them in, run: %3</source>
        <translation>لا يسمح جدار الحماية (%1) بمرور لمسات الشاشة (منفذ UDP %2). للسماح بها، نفّذ الأمر: %3</translation>
    </message>
    <message>
        <source>The firewall (%1) does not let multicast DNS in (UDP port %2), so displays are not found.</source>
        <translation>لا يسمح جدار الحماية (%1) بمرور DNS متعدد البث (منفذ UDP %2)، لذا لا يُعثر على الشاشات.</translation>
    </message>
    <message>
        <source>To let it in, run: %1</source>
        <translation>للسماح به، نفّذ الأمر: %1</translation>
    </message>
    <message>
        <source>No display is paired. Pick one in the list, or add it by address, to check the way to it.</source>
        <translation>لا توجد شاشة مقترنة. اختر شاشة من القائمة أو أضفها بالعنوان لفحص المسار إليها.</translation>
    </message>
    <message>
        <source>There is no route from this computer to the display at %1. Connect this computer to the display&apos;s network.</source>
        <translation>لا يوجد مسار من هذا الحاسوب إلى الشاشة ذات العنوان %1. صِل هذا الحاسوب بشبكة الشاشة.</translation>
    </message>
    <message>
        <source>The display at %1 is reached through %2; this computer asks it to send touches to %3.</source>
        <translation>يتم الوصول إلى الشاشة ذات العنوان %1 عبر %2؛ ويطلب منها هذا الحاسوب إرسال اللمسات إلى %3.</translation>
    </message>
    <message>
        <source>Multicast DNS works on %1 (%2 answered).</source>
        <translation>يعمل DNS متعدد البث على %1 (استجاب %2).</translation>
    </message>
    <message>
        <source>Nothing answered multicast DNS on %1 within %2 seconds. The network or a firewall may block it (as many company and school networks do), or the display is on another subnet. Add the display by address under the list.</source>
        <translation>لم يستجب أي جهاز لـ DNS متعدد البث على %1 خلال %2 ثانية. ربما تحجبه الشبكة أو جدار حماية (كما تفعل شبكات كثيرة في الشركات والمدارس)، أو أن الشاشة على شبكة فرعية أخرى. أضف الشاشة بالعنوان من أسفل القائمة.</translation>
    </message>
</context>
<context>
    <name>ConnectionCheckView</name>
    <message>
        <source>Check connection</source>
        <translation>فحص الاتصال</translation>
    </message>
    <message>
        <source>Checks why displays are not found or touches do not arrive</source>
        <translation>يفحص سبب عدم العثور على الشاشات أو عدم وصول اللمسات</translation>
    </message>
    <message>
        <source>Checking the connection…</source>
        <translation>جارٍ فحص الاتصال…</translation>
    </message>
    <message>
        <source>Connection check findings</source>
        <translation>نتائج فحص الاتصال</translation>
    </message>
    <message>
        <source>OK:</source>
        <translation>سليم:</translation>
    </message>
    <message>
        <source>Problem:</source>
        <translation>مشكلة:</translation>
    </message>
    <message>
        <source>Note:</source>
        <translation>ملاحظة:</translation>
    </message>
</context>
<context>
    <name>Dashboard</name>
    <message>
        <source>Dashboard</source>
        <translation>لوحة التحكم</translation>
    </message>
    <message>
        <source>*No Device Connected</source>
        <extracomment>The dashboard&apos;s status while no display is paired; the asterisk is part of the look.</extracomment>
        <translation>*لا يوجد جهاز متصل</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>الأجهزة</translation>
    </message>
    <message>
        <source>Devices on your network</source>
        <translation>الأجهزة على شبكتك</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Casting settings</source>
        <translation>إعدادات البث</translation>
    </message>
    <message>
        <source>No display paired yet. Connect to one on your network to cast your screen, use its touch screen and send it files.</source>
        <translation>لم تُقرن أي شاشة بعد. اتصل بشاشة على شبكتك لتبث إليها شاشتك وتستخدم شاشتها اللمسية وترسل إليها الملفات.</translation>
    </message>
    <message>
        <source>Connect a display</source>
        <translation>الاتصال بشاشة</translation>
    </message>
    <message>
        <source>Cast screen</source>
        <translation>بث الشاشة</translation>
    </message>
    <message>
        <source>Start or stop casting to the paired display</source>
        <translation>بدء البث إلى الشاشة المقترنة أو إيقافه</translation>
    </message>
    <message>
        <source>File drop area</source>
        <translation>منطقة إفلات الملفات</translation>
    </message>
    <message>
        <source>Drag and drop a file here to send it to the display</source>
        <translation>اسحب ملفًا وأفلته هنا لإرساله إلى الشاشة</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>اختيار ملف</translation>
    </message>
    <message>
        <source>or choose a file</source>
        <translation>أو اختر ملفًا</translation>
    </message>
    <message>
        <source>Touch is on</source>
        <translation>اللمس مُفعَّل</translation>
    </message>
    <message>
        <source>Touches on the display now control this computer.</source>
        <translation>اللمسات على الشاشة تتحكم الآن بهذا الحاسوب.</translation>
    </message>
    <message>
        <source>Showing this screen over an HDMI cable?</source>
        <translation>هل تعرض هذه الشاشة عبر كابل HDMI؟</translation>
    </message>
    <message>
        <source>Turn on touch to control this computer from the display.</source>
        <translation>فعّل اللمس للتحكم بهذا الحاسوب من الشاشة.</translation>
    </message>
    <message>
        <source>HDMI touch</source>
        <translation>لمس HDMI</translation>
    </message>
    <message>
        <source>Let the display&apos;s touch screen control this computer</source>
        <translation>السماح لشاشة العرض اللمسية بالتحكم بهذا الحاسوب</translation>
    </message>
    <message>
        <source>Touchback is enabled now.</source>
        <translation>التحكم باللمس مُفعَّل الآن.</translation>
    </message>
    <message>
        <source>To mirror the screen, start mirroring to the display with the screen-casting app you use. Or show this screen on the display over an HDMI cable and turn on HDMI touch instead.

NOTE: Make sure the screen calibration is done and this computer and the display are on the same network.</source>
        <translation>لنسخ الشاشة، ابدأ النسخ إلى الشاشة بتطبيق البث الذي تستخدمه. أو صِل هذا الحاسوب بالشاشة بكابل HDMI وفعّل لمس HDMI بدلًا من ذلك.

ملاحظة: تأكد من إتمام معايرة الشاشة ومن أن هذا الحاسوب والشاشة على الشبكة نفسها.</translation>
    </message>
    <message>
        <source>Touchback is disabled now.</source>
        <translation>التحكم باللمس متوقف الآن.</translation>
    </message>
    <message>
        <source>If screen mirroring is ON and you don&apos;t need it anymore, stop it in the screen-casting app you started it with.</source>
        <translation>إذا كان نسخ الشاشة قيد التشغيل ولم تعد بحاجة إليه، فأوقفه في تطبيق البث الذي بدأته منه.</translation>
    </message>
    <message>
        <source>Paired to %1</source>
        <comment>%1 is the display&apos;s 8-digit identifier</comment>
        <translation>مقترن بـ %1</translation>
    </message>
    <message>
        <source>Touches from the display will not reach this computer: the firewall (%1) does not let them in (UDP port %2). To let them in, run: %3</source>
        <translation>لن تصل لمسات الشاشة إلى هذا الحاسوب: جدار الحماية (%1) لا يسمح بمرورها (منفذ UDP %2). للسماح بها، نفّذ الأمر: %3</translation>
    </message>
    <message>
        <source>No touches have arrived from the display yet. If you have touched its screen, a firewall on this computer or the network may be dropping them (UDP port %1): open the device list and press Check connection.</source>
        <translation>لم تصل أي لمسات من الشاشة بعد. إذا كنت قد لمستها، فربما يُسقطها جدار حماية على هذا الحاسوب أو على الشبكة (منفذ UDP %1): افتح قائمة الأجهزة واضغط «فحص الاتصال».</translation>
    </message>
    <message>
        <source>Touch is blocked</source>
        <translation>اللمس محجوب</translation>
    </message>
    <message>
        <source>About Pellora Companion</source>
        <translation>حول Pellora Companion</translation>
    </message>
    <message>
        <source>Paired again with “%1”, the display you used last. Touch stays off until you turn it on.</source>
        <translation>أُعيد الاقتران بـ «%1»، الشاشة التي استخدمتها آخر مرة. يبقى اللمس متوقفًا حتى تفعّله.</translation>
    </message>
</context>
<context>
    <name>DeviceAddress</name>
    <message>
        <source>an unspecified address</source>
        <translation>عنوان غير محدد</translation>
    </message>
    <message>
        <source>a loopback address</source>
        <translation>عنوان استرجاع محلي</translation>
    </message>
    <message>
        <source>a multicast address</source>
        <translation>عنوان بث متعدد</translation>
    </message>
    <message>
        <source>the broadcast address</source>
        <translation>عنوان البث العام</translation>
    </message>
    <message>
        <source>a reserved address</source>
        <translation>عنوان محجوز</translation>
    </message>
    <message>
        <source>this computer&apos;s own address</source>
        <translation>عنوان هذا الحاسوب نفسه</translation>
    </message>
</context>
<context>
    <name>DeviceCatalogue</name>
    <message>
        <source>Not an IPv4 address such as 192.168.1.10</source>
        <translation>ليس عنوان IPv4 مثل 192.168.1.10</translation>
    </message>
    <message>
        <source>%1 is %2, not a device&apos;s</source>
        <extracomment>%1 is an IPv4 address, %2 what kind of address it is (such as &quot;a loopback address&quot;).</extracomment>
        <translation>%1 هو %2، وليس عنوان جهاز</translation>
    </message>
    <message>
        <source>%1 is listed already</source>
        <translation>%1 مُدرج بالفعل</translation>
    </message>
</context>
<context>
    <name>DeviceListPanel</name>
    <message>
        <source>Homepage</source>
        <translation>الصفحة الرئيسية</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>الأجهزة</translation>
    </message>
    <message>
        <source>Select a device to pair with</source>
        <translation>اختر جهازًا للاقتران به</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>قطع الاتصال</translation>
    </message>
    <message>
        <source>Network discovery is unavailable: avahi-daemon must be running. Start it with: sudo systemctl enable --now avahi-daemon</source>
        <translation>اكتشاف الشبكة غير متاح: يجب أن يعمل avahi-daemon. شغّله بالأمر: sudo systemctl enable --now avahi-daemon</translation>
    </message>
    <message>
        <source>Forget this display</source>
        <translation>نسيان هذه الشاشة</translation>
    </message>
    <message>
        <source>No displays found yet</source>
        <translation>لم يُعثر على أي شاشة بعد</translation>
    </message>
    <message>
        <source>Displays on this network show up here as they turn on. Not yours? Use “Add by address…” below.</source>
        <translation>تظهر شاشات هذه الشبكة هنا عند تشغيلها. شاشتك غير موجودة؟ استخدم «إضافة بالعنوان…» أدناه.</translation>
    </message>
</context>
<context>
    <name>DeviceRow</name>
    <message>
        <source>Not connected</source>
        <translation>غير متصل</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>متصل</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>A device row as a screen reader reads it: the identifier, then &quot;connected&quot; or not.
----------
A cut device name in full, then the row as a screen reader reads it.</extracomment>
        <translation>%1، %2</translation>
    </message>
</context>
<context>
    <name>DragDropView</name>
    <message>
        <source>File drop area</source>
        <translation>منطقة إفلات الملفات</translation>
    </message>
    <message>
        <source>Paste Error</source>
        <translation>خطأ في اللصق</translation>
    </message>
    <message>
        <source>Sorry, but the past operation failed</source>
        <translation>عذرًا، فشلت عملية اللصق.</translation>
    </message>
    <message>
        <source>Holding Shift would move the file away from its folder. Drop it without Shift to send a copy.</source>
        <translation>الضغط على Shift سينقل الملف من مجلده. أفلته دون Shift لإرسال نسخة.</translation>
    </message>
    <message>
        <source>Only files can be sent. Drop a picture, video or document file here.</source>
        <translation>يمكن إرسال الملفات فقط. أفلت هنا ملف صورة أو فيديو أو مستند.</translation>
    </message>
    <message>
        <source>Pictures and links from a web page cannot be sent this way. Save the file, then drop it here.</source>
        <translation>لا يمكن إرسال الصور والروابط من صفحة ويب بهذه الطريقة. احفظ الملف ثم أفلته هنا.</translation>
    </message>
</context>
<context>
    <name>FileIntakeController</name>
    <message>
        <source>An upload is in progress. Quit anyway?</source>
        <translation>هناك عملية رفع جارية. هل تريد الخروج على أي حال؟</translation>
    </message>
    <message>
        <source>Quitting now stops it before the display has the whole file.</source>
        <translation>الخروج الآن يوقفها قبل أن تتلقى الشاشة الملف كاملًا.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>خروج</translation>
    </message>
    <message>
        <source>Keep Uploading</source>
        <translation>متابعة الرفع</translation>
    </message>
    <message>
        <source>“%1” was sent to the display.</source>
        <translation>أُرسل «%1» إلى الشاشة.</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>فشل</translation>
    </message>
    <message>
        <source>Cannot upload</source>
        <translation>تعذّر الرفع</translation>
    </message>
    <message>
        <source>File upload feature is not available for your device.</source>
        <translation>ميزة رفع الملفات غير متاحة لجهازك.</translation>
    </message>
    <message>
        <source>Choose a file to upload</source>
        <translation>اختر ملفًا لرفعه</translation>
    </message>
    <message>
        <source>“%1” is not a supported file type. Supported types: %2.</source>
        <translation>«%1» ليس من نوع ملفات مدعوم. الأنواع المدعومة: %2.</translation>
    </message>
    <message>
        <source>No device is paired, so “%1” was not sent.</source>
        <translation>لا يوجد جهاز مقترن، لذا لم يُرسل «%1».</translation>
    </message>
    <message>
        <source>Upload finished</source>
        <translation>اكتمل الرفع</translation>
    </message>
    <message>
        <source>Only the first %1 of the %2 files dropped are sent. Drop the others in smaller groups.</source>
        <translation>يُرسل فقط أول %1 من الملفات المُفلتة وعددها %2. أفلت الملفات الأخرى على دفعات أصغر.</translation>
    </message>
    <message>
        <source>This item cannot be sent: its address does not name a file on this computer, or holds a character that no file name can have.</source>
        <translation>لا يمكن إرسال هذا العنصر: عنوانه لا يشير إلى ملف على هذا الحاسوب، أو يحتوي على حرف لا يجوز أن يرد في أي اسم ملف.</translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation>فشل الرفع</translation>
    </message>
    <message>
        <source>Supported files</source>
        <translation>الملفات المدعومة</translation>
    </message>
</context>
<context>
    <name>HeartbeatMonitor</name>
    <message>
        <source>Device busy</source>
        <translation>الجهاز مشغول</translation>
    </message>
    <message>
        <source>Device is currently busy. Please try again.</source>
        <translation>الجهاز مشغول حاليًا. يُرجى المحاولة مرة أخرى.</translation>
    </message>
    <message>
        <source>Network error</source>
        <translation>خطأ في الشبكة</translation>
    </message>
    <message>
        <source>Touchback is disabled. Please check your network connection and then retry.</source>
        <translation>التحكم باللمس متوقف. يُرجى التحقق من اتصالك بالشبكة ثم إعادة المحاولة.</translation>
    </message>
</context>
<context>
    <name>PortalMouseEventSink</name>
    <message>
        <source>there is no desktop session bus to ask for remote control.</source>
        <translation>لا يوجد ناقل جلسة لسطح المكتب لطلب التحكم عن بُعد.</translation>
    </message>
    <message>
        <source>this desktop offers no remote control of the pointer.</source>
        <translation>سطح المكتب هذا لا يتيح التحكم بالمؤشر عن بُعد.</translation>
    </message>
    <message>
        <source>the desktop&apos;s remote control failed to start. Turn touch off and on again to try once more.</source>
        <translation>تعذّر بدء التحكم عن بُعد في سطح المكتب. أوقف اللمس ثم فعّله مجددًا لتحاول مرة أخرى.</translation>
    </message>
    <message>
        <source>the desktop refused remote control of the pointer.</source>
        <translation>رفض سطح المكتب التحكم بالمؤشر عن بُعد.</translation>
    </message>
    <message>
        <source>the desktop refused to share a screen for touch.</source>
        <translation>رفض سطح المكتب مشاركة شاشة للمس.</translation>
    </message>
    <message>
        <source>remote control was not allowed. Turn touch off and on again to be asked once more.</source>
        <translation>لم يُسمح بالتحكم عن بُعد. أوقف اللمس ثم فعّله مجددًا ليُطرح عليك السؤال مرة أخرى.</translation>
    </message>
    <message>
        <source>remote control was allowed without the pointer. Turn touch off and on again and allow remote interaction.</source>
        <translation>سُمح بالتحكم عن بُعد دون المؤشر. أوقف اللمس ثم فعّله مجددًا واسمح بالتفاعل عن بُعد.</translation>
    </message>
    <message>
        <source>the desktop shared no screen for touch.</source>
        <translation>لم يشارك سطح المكتب أي شاشة للمس.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: %1</source>
        <extracomment>%1 is one of the reasons in this context, which start in lower case.</extracomment>
        <translation>لا تصل اللمسات إلى سطح المكتب: %1</translation>
    </message>
    <message>
        <source>the desktop ended remote control. Turn touch off and on again to allow it once more.</source>
        <translation>أنهى سطح المكتب التحكم عن بُعد. أوقف اللمس ثم فعّله مجددًا للسماح به مرة أخرى.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: the screen shared for remote control is not the touch screen. Under &quot;Touch screen&quot; in the settings, pick the monitor you shared, or quit the app and share this one when asked.</source>
        <translation>لا تصل اللمسات إلى سطح المكتب: الشاشة المشتركة للتحكم عن بُعد ليست شاشة اللمس. اختر في الإعدادات تحت «شاشة اللمس» الشاشة التي شاركتها، أو أغلق التطبيق وشارك هذه الشاشة عند السؤال.</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Cast settings</source>
        <translation>إعدادات البث</translation>
    </message>
    <message>
        <source>Frame rate (fps)</source>
        <translation>معدل الإطارات (إطار/ث)</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>معدل الإطارات</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>الدقة</translation>
    </message>
    <message>
        <source>Touch screen</source>
        <translation>شاشة اللمس</translation>
    </message>
    <message>
        <source>The monitor that the display&apos;s touches land on</source>
        <translation>الشاشة التي تصل إليها لمسات شاشة العرض</translation>
    </message>
    <message>
        <source>%1 (primary)</source>
        <comment>%1 is a monitor&apos;s name, such as HDMI-1</comment>
        <translation>%1 (الرئيسية)</translation>
    </message>
</context>
<context>
    <name>SplashScreen</name>
    <message>
        <source>Welcome</source>
        <translation>مرحبًا</translation>
    </message>
    <message>
        <source>Your computer, on the big screen</source>
        <translation>حاسوبك على الشاشة الكبيرة</translation>
    </message>
</context>
<context>
    <name>TouchReach</name>
    <message>
        <source>Touches cannot reach the desktop: this Wayland desktop lets no other program move the pointer. Log in to an X11 session (such as &quot;GNOME on Xorg&quot;), or use GNOME, KDE Plasma or sway.</source>
        <translation>لا تصل اللمسات إلى سطح المكتب: سطح مكتب Wayland هذا لا يسمح لأي برنامج آخر بتحريك المؤشر. سجّل الدخول إلى جلسة X11 (مثل «GNOME on Xorg») أو استخدم GNOME أو KDE Plasma أو sway.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: no X11 or Wayland display lets this program move the pointer. Start Pellora Companion from a desktop session.</source>
        <translation>لا تصل اللمسات إلى سطح المكتب: لا توجد شاشة X11 أو Wayland تسمح لهذا البرنامج بتحريك المؤشر. شغّل Pellora Companion من جلسة سطح مكتب.</translation>
    </message>
    <message>
        <source>Touches cannot reach this computer: another program is using the touch port (UDP %1). Quit that program, then turn touch off and on again.</source>
        <translation>لا تصل اللمسات إلى هذا الحاسوب: برنامج آخر يستخدم منفذ اللمس (UDP %1). أغلق ذلك البرنامج ثم أوقف اللمس وفعّله مجددًا.</translation>
    </message>
    <message>
        <source>Touch cannot reach the desktop: the connection to the Wayland compositor was lost. Quit Pellora Companion and start it again.</source>
        <translation>لا تصل اللمسات إلى سطح المكتب: انقطع الاتصال بمُركِّب Wayland. أغلق Pellora Companion وشغّله مجددًا.</translation>
    </message>
</context>
<context>
    <name>UploadDataToHost</name>
    <message>
        <source>“%1” could not be read while it was being sent.</source>
        <translation>تعذّرت قراءة «%1» أثناء إرساله.</translation>
    </message>
    <message>
        <source>Server error while uploading. Please try again.</source>
        <translation>خطأ في الخادم أثناء الرفع. يُرجى المحاولة مرة أخرى.</translation>
    </message>
    <message>
        <source>File Upload failed.</source>
        <translation>فشل رفع الملف.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display refused the connection.</source>
        <translation>لم يصل «%1» إلى الشاشة: رفضت الشاشة الاتصال.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display cannot be reached on the network.</source>
        <translation>لم يصل «%1» إلى الشاشة: يتعذّر الوصول إلى الشاشة على الشبكة.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display stopped answering.</source>
        <translation>لم يصل «%1» إلى الشاشة: توقفت الشاشة عن الاستجابة.</translation>
    </message>
    <message>
        <source>The display did not confirm “%1”: the connection was cut off before its answer.</source>
        <translation>لم تؤكد الشاشة استلام «%1»: انقطع الاتصال قبل وصول ردها.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the connection was cut off before the display had all of it.</source>
        <translation>لم يصل «%1» إلى الشاشة: انقطع الاتصال قبل أن تتلقى الشاشة الملف كاملًا.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the connection failed.</source>
        <translation>لم يصل «%1» إلى الشاشة: فشل الاتصال.</translation>
    </message>
    <message>
        <source>“%1” changed while it was being sent, so the display did not get it as it is. Send it again.</source>
        <translation>تغيّر «%1» أثناء إرساله، لذا لم تتلقَّه الشاشة بصيغته الحالية. أرسله مرة أخرى.</translation>
    </message>
    <message>
        <source>The display did not get all of “%1”: it answered before the whole file was sent.</source>
        <translation>لم تتلقَّ الشاشة «%1» كاملًا: ردّت قبل اكتمال إرسال الملف.</translation>
    </message>
</context>
<context>
    <name>UploadFile</name>
    <message>
        <source>“%1”</source>
        <extracomment>Quotation marks around a file name, as the language writes them.</extracomment>
        <translation>«%1»</translation>
    </message>
    <message>
        <source>%1 no longer exists.</source>
        <translation>%1 لم يعد موجودًا.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2.</source>
        <translation>تعذّرت قراءة %1: %2.</translation>
    </message>
    <message>
        <source>%1 is not a regular file.</source>
        <translation>%1 ليس ملفًا عاديًا.</translation>
    </message>
    <message>
        <source>This file cannot be sent: its name holds a character no file name can have.</source>
        <translation>لا يمكن إرسال هذا الملف: يحتوي اسمه على حرف لا يجوز أن يرد في أي اسم ملف.</translation>
    </message>
    <message>
        <source>%1 is a folder. Folders cannot be sent; drop the files inside it.</source>
        <translation>%1 مجلد. لا يمكن إرسال المجلدات؛ أفلت الملفات الموجودة داخله.</translation>
    </message>
</context>
<context>
    <name>UploadProgressView</name>
    <message>
        <source>Uploads in progress</source>
        <translation>عمليات الرفع الجارية</translation>
    </message>
    <message>
        <source>%1% of %2</source>
        <extracomment>An upload&apos;s progress, such as &quot;42% of 3.1 MB&quot;; %1 is the percentage, %2 the file&apos;s size.</extracomment>
        <translation>%1٪ من %2</translation>
    </message>
    <message>
        <source>Upload progress of %1</source>
        <translation>تقدم رفع %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Cancel upload of %1</source>
        <translation>إلغاء رفع %1</translation>
    </message>
</context>
</TS>
