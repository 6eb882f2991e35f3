<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Pellora Companion</source>
        <translation>Über Pellora Companion</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Pairs this computer with a network display: cast, touch and send files.</source>
        <translation>Koppelt diesen Computer mit einem Display im Netzwerk: übertragen, per Touch steuern und Dateien senden.</translation>
    </message>
    <message>
        <source>© 2026 Pellora. Proprietary software; all rights reserved.</source>
        <translation>© 2026 Pellora. Proprietäre Software; alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>The Poppins fonts are © 2020 The Poppins Project Authors, under the SIL Open Font License 1.1.</source>
        <translation>Die Poppins-Schriften sind © 2020 The Poppins Project Authors, unter der SIL Open Font License 1.1.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>AddByAddressView</name>
    <message>
        <source>Add by address…</source>
        <translation>Per Adresse hinzufügen…</translation>
    </message>
    <message>
        <source>Add by address</source>
        <translation>Per Adresse hinzufügen</translation>
    </message>
    <message>
        <source>List a display by its IPv4 address</source>
        <translation>Ein Display über seine IPv4-Adresse aufnehmen</translation>
    </message>
    <message>
        <source>Display address</source>
        <translation>Adresse des Displays</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add display</source>
        <translation>Display hinzufügen</translation>
    </message>
</context>
<context>
    <name>ConnectionCheck</name>
    <message>
        <source>avahi-daemon is running, so displays that announce themselves can be found.</source>
        <translation>avahi-daemon läuft, sodass Displays, die sich ankündigen, gefunden werden können.</translation>
    </message>
    <message>
        <source>avahi-daemon is not running, so no display can be found on the network. Start it with: sudo systemctl enable --now avahi-daemon</source>
        <translation>avahi-daemon läuft nicht, daher kann kein Display im Netzwerk gefunden werden. Starten Sie ihn mit: sudo systemctl enable --now avahi-daemon</translation>
    </message>
    <message>
        <source>The control port could not be tried.</source>
        <translation>Der Steuerport konnte nicht getestet werden.</translation>
    </message>
    <message>
        <source>The display at %1 takes connections on its control port (%2).</source>
        <translation>Das Display unter %1 nimmt Verbindungen an seinem Steuerport (%2) an.</translation>
    </message>
    <message>
        <source>The display at %1 refused a connection on its control port (%2): it may be starting, or its casting service has stopped. Restart the display and try again.</source>
        <translation>Das Display unter %1 hat eine Verbindung an seinem Steuerport (%2) abgelehnt: Es startet vielleicht gerade, oder sein Übertragungsdienst wurde beendet. Starten Sie das Display neu und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The display at %1 did not answer on its control port (%2) within %3 seconds. Check that it is on and connected to the network.</source>
        <translation>Das Display unter %1 hat an seinem Steuerport (%2) nicht innerhalb von %3 Sekunden geantwortet. Prüfen Sie, ob es eingeschaltet und mit dem Netzwerk verbunden ist.</translation>
    </message>
    <message>
        <source>The display at %1 cannot be reached on its control port (%2): %3. Check that it is on and connected to the network.</source>
        <translation>Das Display unter %1 ist an seinem Steuerport (%2) nicht erreichbar: %3. Prüfen Sie, ob es eingeschaltet und mit dem Netzwerk verbunden ist.</translation>
    </message>
    <message>
        <source>The firewall (%1) lets the display&apos;s touches in (UDP port %2).</source>
        <translation>Die Firewall (%1) lässt die Berührungen des Displays durch (UDP-Port %2).</translation>
    </message>
    <message>
        <source>The firewall (%1) does not let the display&apos;s touches in (UDP port %2). To let them in, run: %3</source>
        <translation>Die Firewall (%1) lässt die Berührungen des Displays nicht durch (UDP-Port %2). Um sie zuzulassen, führen Sie aus: %3</translation>
    </message>
    <message>
        <source>The firewall (%1) does not let multicast DNS in (UDP port %2), so displays are not found.</source>
        <translation>Die Firewall (%1) lässt Multicast-DNS nicht durch (UDP-Port %2), daher werden keine Displays gefunden.</translation>
    </message>
    <message>
        <source>To let it in, run: %1</source>
        <translation>Um es zuzulassen, führen Sie aus: %1</translation>
    </message>
    <message>
        <source>No display is paired. Pick one in the list, or add it by address, to check the way to it.</source>
        <translation>Kein Display gekoppelt. Wählen Sie eines in der Liste aus oder fügen Sie es per Adresse hinzu, um den Weg dorthin zu prüfen.</translation>
    </message>
    <message>
        <source>There is no route from this computer to the display at %1. Connect this computer to the display&apos;s network.</source>
        <translation>Es gibt keine Route von diesem Computer zum Display unter %1. Verbinden Sie diesen Computer mit dem Netzwerk des Displays.</translation>
    </message>
    <message>
        <source>The display at %1 is reached through %2; this computer asks it to send touches to %3.</source>
        <translation>Das Display unter %1 wird über %2 erreicht; dieser Computer bittet es, Berührungen an %3 zu senden.</translation>
    </message>
    <message>
        <source>Multicast DNS works on %1 (%2 answered).</source>
        <translation>Multicast-DNS funktioniert auf %1 (%2 hat geantwortet).</translation>
    </message>
    <message>
        <source>Nothing answered multicast DNS on %1 within %2 seconds. The network or a firewall may block it (as many company and school networks do), or the display is on another subnet. Add the display by address under the list.</source>
        <translation>Auf %1 hat innerhalb von %2 Sekunden nichts auf Multicast-DNS geantwortet. Vielleicht blockiert es das Netzwerk oder eine Firewall (wie in vielen Firmen- und Schulnetzwerken), oder das Display ist in einem anderen Subnetz. Fügen Sie das Display unter der Liste per Adresse hinzu.</translation>
    </message>
</context>
<context>
    <name>ConnectionCheckView</name>
    <message>
        <source>Check connection</source>
        <translation>Verbindung prüfen</translation>
    </message>
    <message>
        <source>Checks why displays are not found or touches do not arrive</source>
        <translation>Prüft, warum keine Displays gefunden werden oder keine Berührungen ankommen</translation>
    </message>
    <message>
        <source>Checking the connection…</source>
        <translation>Verbindung wird geprüft…</translation>
    </message>
    <message>
        <source>Connection check findings</source>
        <translation>Ergebnisse der Verbindungsprüfung</translation>
    </message>
    <message>
        <source>OK:</source>
        <translation>OK:</translation>
    </message>
    <message>
        <source>Problem:</source>
        <translation>Problem:</translation>
    </message>
    <message>
        <source>Note:</source>
        <translation>Hinweis:</translation>
    </message>
</context>
<context>
    <name>Dashboard</name>
    <message>
        <source>Dashboard</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>*No Device Connected</source>
        <extracomment>The dashboard&apos;s status while no display is paired; the asterisk is part of the look.</extracomment>
        <translation>*Kein Gerät verbunden</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Geräte</translation>
    </message>
    <message>
        <source>Devices on your network</source>
        <translation>Geräte in Ihrem Netzwerk</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Casting settings</source>
        <translation>Einstellungen für die Übertragung</translation>
    </message>
    <message>
        <source>No display paired yet. Connect to one on your network to cast your screen, use its touch screen and send it files.</source>
        <translation>Noch kein Display gekoppelt. Verbinden Sie sich mit einem Display in Ihrem Netzwerk, um Ihren Bildschirm zu übertragen, seinen Touchscreen zu nutzen und Dateien zu senden.</translation>
    </message>
    <message>
        <source>Connect a display</source>
        <translation>Display verbinden</translation>
    </message>
    <message>
        <source>Cast screen</source>
        <translation>Bildschirm übertragen</translation>
    </message>
    <message>
        <source>Start or stop casting to the paired display</source>
        <translation>Übertragung zum gekoppelten Display starten oder beenden</translation>
    </message>
    <message>
        <source>File drop area</source>
        <translation>Ablagefläche für Dateien</translation>
    </message>
    <message>
        <source>Drag and drop a file here to send it to the display</source>
        <translation>Ziehen Sie eine Datei hierher, um sie an das Display zu senden</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>Datei auswählen</translation>
    </message>
    <message>
        <source>or choose a file</source>
        <translation>oder eine Datei auswählen</translation>
    </message>
    <message>
        <source>Touch is on</source>
        <translation>Touch ist an</translation>
    </message>
    <message>
        <source>Touches on the display now control this computer.</source>
        <translation>Berührungen auf dem Display steuern jetzt diesen Computer.</translation>
    </message>
    <message>
        <source>Showing this screen over an HDMI cable?</source>
        <translation>Wird dieser Bildschirm per HDMI-Kabel gezeigt?</translation>
    </message>
    <message>
        <source>Turn on touch to control this computer from the display.</source>
        <translation>Schalten Sie Touch ein, um diesen Computer vom Display aus zu steuern.</translation>
    </message>
    <message>
        <source>HDMI touch</source>
        <translation>HDMI-Touch</translation>
    </message>
    <message>
        <source>Let the display&apos;s touch screen control this computer</source>
        <translation>Den Touchscreen des Displays diesen Computer steuern lassen</translation>
    </message>
    <message>
        <source>Touchback is enabled now.</source>
        <translation>Die Touch-Steuerung ist jetzt an.</translation>
    </message>
    <message>
        <source>To mirror the screen, start mirroring to the display with the screen-casting app you use. Or show this screen on the display over an HDMI cable and turn on HDMI touch instead.

NOTE: Make sure the screen calibration is done and this computer and the display are on the same network.</source>
        <translation>Um den Bildschirm zu spiegeln, starten Sie die Spiegelung auf das Display mit Ihrer App für die Bildschirmübertragung. Oder zeigen Sie diesen Bildschirm über ein HDMI-Kabel auf dem Display und schalten Sie stattdessen HDMI-Touch ein.

HINWEIS: Achten Sie darauf, dass der Bildschirm kalibriert ist und dieser Computer und das Display im selben Netzwerk sind.</translation>
    </message>
    <message>
        <source>Touchback is disabled now.</source>
        <translation>Die Touch-Steuerung ist jetzt aus.</translation>
    </message>
    <message>
        <source>If screen mirroring is ON and you don&apos;t need it anymore, stop it in the screen-casting app you started it with.</source>
        <translation>Wenn die Bildschirmspiegelung noch läuft und Sie sie nicht mehr brauchen, beenden Sie sie in der App, mit der Sie sie gestartet haben.</translation>
    </message>
    <message>
        <source>Paired to %1</source>
        <comment>%1 is the display&apos;s 8-digit identifier</comment>
        <translation>Gekoppelt mit %1</translation>
    </message>
    <message>
        <source>Touches from the display will not reach this computer: the firewall (%1) does not let them in (UDP port %2). To let them in, run: %3</source>
        <translation>Berührungen vom Display erreichen diesen Computer nicht: Die Firewall (%1) lässt sie nicht durch (UDP-Port %2). Um sie zuzulassen, führen Sie aus: %3</translation>
    </message>
    <message>
        <source>No touches have arrived from the display yet. If you have touched its screen, a firewall on this computer or the network may be dropping them (UDP port %1): open the device list and press Check connection.</source>
        <translation>Vom Display sind noch keine Berührungen angekommen. Wenn Sie seinen Bildschirm berührt haben, verwirft sie vielleicht eine Firewall auf diesem Computer oder im Netzwerk (UDP-Port %1): Öffnen Sie die Geräteliste und klicken Sie auf „Verbindung prüfen“.</translation>
    </message>
    <message>
        <source>Touch is blocked</source>
        <translation>Touch ist blockiert</translation>
    </message>
    <message>
        <source>About Pellora Companion</source>
        <translation>Über Pellora Companion</translation>
    </message>
    <message>
        <source>Paired again with “%1”, the display you used last. Touch stays off until you turn it on.</source>
        <translation>Wieder mit „%1“ gekoppelt, dem zuletzt verwendeten Display. Touch bleibt aus, bis Sie es einschalten.</translation>
    </message>
</context>
<context>
    <name>DeviceAddress</name>
    <message>
        <source>an unspecified address</source>
        <translation>eine unbestimmte Adresse</translation>
    </message>
    <message>
        <source>a loopback address</source>
        <translation>eine Loopback-Adresse</translation>
    </message>
    <message>
        <source>a multicast address</source>
        <translation>eine Multicast-Adresse</translation>
    </message>
    <message>
        <source>the broadcast address</source>
        <translation>die Broadcast-Adresse</translation>
    </message>
    <message>
        <source>a reserved address</source>
        <translation>eine reservierte Adresse</translation>
    </message>
    <message>
        <source>this computer&apos;s own address</source>
        <translation>die eigene Adresse dieses Computers</translation>
    </message>
</context>
<context>
    <name>DeviceCatalogue</name>
    <message>
        <source>Not an IPv4 address such as 192.168.1.10</source>
        <translation>Keine IPv4-Adresse wie 192.168.1.10</translation>
    </message>
    <message>
        <source>%1 is %2, not a device&apos;s</source>
        <extracomment>%1 is an IPv4 address, %2 what kind of address it is (such as &quot;a loopback address&quot;).</extracomment>
        <translation>%1 ist %2, keine Geräteadresse</translation>
    </message>
    <message>
        <source>%1 is listed already</source>
        <translation>%1 ist bereits aufgeführt</translation>
    </message>
</context>
<context>
    <name>DeviceListPanel</name>
    <message>
        <source>Homepage</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Geräte</translation>
    </message>
    <message>
        <source>Select a device to pair with</source>
        <translation>Wählen Sie ein Gerät zum Koppeln</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Network discovery is unavailable: avahi-daemon must be running. Start it with: sudo systemctl enable --now avahi-daemon</source>
        <translation>Die Netzwerksuche ist nicht verfügbar: avahi-daemon muss laufen. Starten Sie ihn mit: sudo systemctl enable --now avahi-daemon</translation>
    </message>
    <message>
        <source>Forget this display</source>
        <translation>Dieses Display vergessen</translation>
    </message>
    <message>
        <source>No displays found yet</source>
        <translation>Noch keine Displays gefunden</translation>
    </message>
    <message>
        <source>Displays on this network show up here as they turn on. Not yours? Use “Add by address…” below.</source>
        <translation>Displays in diesem Netzwerk erscheinen hier, sobald sie eingeschaltet werden. Ihres fehlt? Nutzen Sie unten „Per Adresse hinzufügen…“.</translation>
    </message>
</context>
<context>
    <name>DeviceRow</name>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>A device row as a screen reader reads it: the identifier, then &quot;connected&quot; or not.
----------
A cut device name in full, then the row as a screen reader reads it.</extracomment>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>DragDropView</name>
    <message>
        <source>File drop area</source>
        <translation>Ablagefläche für Dateien</translation>
    </message>
    <message>
        <source>Paste Error</source>
        <translation>Fehler beim Einfügen</translation>
    </message>
    <message>
        <source>Sorry, but the past operation failed</source>
        <translation>Das Einfügen ist leider fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Holding Shift would move the file away from its folder. Drop it without Shift to send a copy.</source>
        <translation>Mit gedrückter Umschalttaste würde die Datei aus ihrem Ordner verschoben. Lassen Sie sie ohne Umschalttaste los, um eine Kopie zu senden.</translation>
    </message>
    <message>
        <source>Only files can be sent. Drop a picture, video or document file here.</source>
        <translation>Nur Dateien können gesendet werden. Legen Sie hier eine Bild-, Video- oder Dokumentdatei ab.</translation>
    </message>
    <message>
        <source>Pictures and links from a web page cannot be sent this way. Save the file, then drop it here.</source>
        <translation>Bilder und Links aus einer Webseite können so nicht gesendet werden. Speichern Sie die Datei und legen Sie sie dann hier ab.</translation>
    </message>
</context>
<context>
    <name>FileIntakeController</name>
    <message>
        <source>An upload is in progress. Quit anyway?</source>
        <translation>Ein Upload läuft noch. Trotzdem beenden?</translation>
    </message>
    <message>
        <source>Quitting now stops it before the display has the whole file.</source>
        <translation>Wenn Sie jetzt beenden, bricht er ab, bevor das Display die ganze Datei hat.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Keep Uploading</source>
        <translation>Weiter hochladen</translation>
    </message>
    <message>
        <source>“%1” was sent to the display.</source>
        <translation>„%1“ wurde an das Display gesendet.</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Cannot upload</source>
        <translation>Hochladen nicht möglich</translation>
    </message>
    <message>
        <source>File upload feature is not available for your device.</source>
        <translation>Ihr Gerät kann keine Dateien empfangen.</translation>
    </message>
    <message>
        <source>Choose a file to upload</source>
        <translation>Datei zum Hochladen auswählen</translation>
    </message>
    <message>
        <source>“%1” is not a supported file type. Supported types: %2.</source>
        <translation>„%1“ hat keinen unterstützten Dateityp. Unterstützte Typen: %2.</translation>
    </message>
    <message>
        <source>No device is paired, so “%1” was not sent.</source>
        <translation>Kein Gerät gekoppelt, daher wurde „%1“ nicht gesendet.</translation>
    </message>
    <message>
        <source>Upload finished</source>
        <translation>Upload abgeschlossen</translation>
    </message>
    <message>
        <source>Only the first %1 of the %2 files dropped are sent. Drop the others in smaller groups.</source>
        <translation>Nur die ersten %1 der %2 abgelegten Dateien werden gesendet. Legen Sie die übrigen in kleineren Gruppen ab.</translation>
    </message>
    <message>
        <source>This item cannot be sent: its address does not name a file on this computer, or holds a character that no file name can have.</source>
        <translation>Dieses Element kann nicht gesendet werden: Seine Adresse bezeichnet keine Datei auf diesem Computer oder enthält ein Zeichen, das in keinem Dateinamen vorkommen kann.</translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation>Upload fehlgeschlagen</translation>
    </message>
    <message>
        <source>Supported files</source>
        <translation>Unterstützte Dateien</translation>
    </message>
</context>
<context>
    <name>HeartbeatMonitor</name>
    <message>
        <source>Device busy</source>
        <translation>Gerät beschäftigt</translation>
    </message>
    <message>
        <source>Device is currently busy. Please try again.</source>
        <translation>Das Gerät ist gerade beschäftigt. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Network error</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>Touchback is disabled. Please check your network connection and then retry.</source>
        <translation>Die Touch-Steuerung ist aus. Bitte prüfen Sie Ihre Netzwerkverbindung und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>PortalMouseEventSink</name>
    <message>
        <source>there is no desktop session bus to ask for remote control.</source>
        <translation>Es gibt keinen Sitzungsbus, über den die Fernsteuerung erfragt werden kann.</translation>
    </message>
    <message>
        <source>this desktop offers no remote control of the pointer.</source>
        <translation>Dieser Desktop bietet keine Fernsteuerung des Zeigers.</translation>
    </message>
    <message>
        <source>the desktop&apos;s remote control failed to start. Turn touch off and on again to try once more.</source>
        <translation>Die Fernsteuerung des Desktops ließ sich nicht starten. Schalten Sie Touch aus und wieder ein, um es erneut zu versuchen.</translation>
    </message>
    <message>
        <source>the desktop refused remote control of the pointer.</source>
        <translation>Der Desktop hat die Fernsteuerung des Zeigers abgelehnt.</translation>
    </message>
    <message>
        <source>the desktop refused to share a screen for touch.</source>
        <translation>Der Desktop hat die Freigabe eines Bildschirms für Touch abgelehnt.</translation>
    </message>
    <message>
        <source>remote control was not allowed. Turn touch off and on again to be asked once more.</source>
        <translation>Die Fernsteuerung wurde nicht erlaubt. Schalten Sie Touch aus und wieder ein, um erneut gefragt zu werden.</translation>
    </message>
    <message>
        <source>remote control was allowed without the pointer. Turn touch off and on again and allow remote interaction.</source>
        <translation>Die Fernsteuerung wurde ohne Zeiger erlaubt. Schalten Sie Touch aus und wieder ein und erlauben Sie die Interaktion aus der Ferne.</translation>
    </message>
    <message>
        <source>the desktop shared no screen for touch.</source>
        <translation>Der Desktop hat keinen Bildschirm für Touch freigegeben.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: %1</source>
        <extracomment>%1 is one of the reasons in this context, which start in lower case.</extracomment>
        <translation>Berührungen erreichen den Desktop nicht: %1</translation>
    </message>
    <message>
        <source>the desktop ended remote control. Turn touch off and on again to allow it once more.</source>
        <translation>Der Desktop hat die Fernsteuerung beendet. Schalten Sie Touch aus und wieder ein, um sie erneut zu erlauben.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: the screen shared for remote control is not the touch screen. Under &quot;Touch screen&quot; in the settings, pick the monitor you shared, or quit the app and share this one when asked.</source>
        <translation>Berührungen erreichen den Desktop nicht: Der für die Fernsteuerung freigegebene Bildschirm ist nicht der Touch-Bildschirm. Wählen Sie in den Einstellungen unter „Touch-Bildschirm“ den freigegebenen Monitor, oder beenden Sie die App und geben Sie diesen Bildschirm frei, wenn Sie gefragt werden.</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Cast settings</source>
        <translation>Übertragung</translation>
    </message>
    <message>
        <source>Frame rate (fps)</source>
        <translation>Bildrate (B/s)</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>Bildrate</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Auflösung</translation>
    </message>
    <message>
        <source>Touch screen</source>
        <translation>Touch-Bildschirm</translation>
    </message>
    <message>
        <source>The monitor that the display&apos;s touches land on</source>
        <translation>Der Monitor, auf dem die Berührungen des Displays landen</translation>
    </message>
    <message>
        <source>%1 (primary)</source>
        <comment>%1 is a monitor&apos;s name, such as HDMI-1</comment>
        <translation>%1 (primär)</translation>
    </message>
</context>
<context>
    <name>SplashScreen</name>
    <message>
        <source>Welcome</source>
        <translation>Willkommen</translation>
    </message>
    <message>
        <source>Your computer, on the big screen</source>
        <translation>Ihr Computer auf der großen Leinwand</translation>
    </message>
</context>
<context>
    <name>TouchReach</name>
    <message>
        <source>Touches cannot reach the desktop: this Wayland desktop lets no other program move the pointer. Log in to an X11 session (such as &quot;GNOME on Xorg&quot;), or use GNOME, KDE Plasma or sway.</source>
        <translation>Berührungen erreichen den Desktop nicht: Dieser Wayland-Desktop lässt kein anderes Programm den Zeiger bewegen. Melden Sie sich in einer X11-Sitzung an (etwa „GNOME on Xorg“) oder nutzen Sie GNOME, KDE Plasma oder sway.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: no X11 or Wayland display lets this program move the pointer. Start Pellora Companion from a desktop session.</source>
        <translation>Berührungen erreichen den Desktop nicht: Keine X11- oder Wayland-Anzeige lässt dieses Programm den Zeiger bewegen. Starten Sie Pellora Companion aus einer Desktop-Sitzung.</translation>
    </message>
    <message>
        <source>Touches cannot reach this computer: another program is using the touch port (UDP %1). Quit that program, then turn touch off and on again.</source>
        <translation>Berührungen erreichen diesen Computer nicht: Ein anderes Programm belegt den Touch-Port (UDP %1). Beenden Sie dieses Programm und schalten Sie Touch dann aus und wieder ein.</translation>
    </message>
    <message>
        <source>Touch cannot reach the desktop: the connection to the Wayland compositor was lost. Quit Pellora Companion and start it again.</source>
        <translation>Berührungen erreichen den Desktop nicht: Die Verbindung zum Wayland-Compositor ist verloren. Beenden Sie Pellora Companion und starten Sie es neu.</translation>
    </message>
</context>
<context>
    <name>UploadDataToHost</name>
    <message>
        <source>“%1” could not be read while it was being sent.</source>
        <translation>„%1“ konnte beim Senden nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Server error while uploading. Please try again.</source>
        <translation>Serverfehler beim Hochladen. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>File Upload failed.</source>
        <translation>Das Hochladen ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display refused the connection.</source>
        <translation>„%1“ hat das Display nicht erreicht: Das Display hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display cannot be reached on the network.</source>
        <translation>„%1“ hat das Display nicht erreicht: Das Display ist im Netzwerk nicht erreichbar.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display stopped answering.</source>
        <translation>„%1“ hat das Display nicht erreicht: Das Display antwortet nicht mehr.</translation>
    </message>
    <message>
        <source>The display did not confirm “%1”: the connection was cut off before its answer.</source>
        <translation>Das Display hat „%1“ nicht bestätigt: Die Verbindung wurde vor seiner Antwort unterbrochen.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the connection was cut off before the display had all of it.</source>
        <translation>„%1“ hat das Display nicht erreicht: Die Verbindung wurde unterbrochen, bevor das Display die ganze Datei hatte.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the connection failed.</source>
        <translation>„%1“ hat das Display nicht erreicht: Die Verbindung ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>“%1” changed while it was being sent, so the display did not get it as it is. Send it again.</source>
        <translation>„%1“ hat sich beim Senden geändert, daher hat das Display nicht die aktuelle Fassung erhalten. Senden Sie die Datei erneut.</translation>
    </message>
    <message>
        <source>The display did not get all of “%1”: it answered before the whole file was sent.</source>
        <translation>Das Display hat „%1“ nicht vollständig erhalten: Es hat geantwortet, bevor die ganze Datei gesendet war.</translation>
    </message>
</context>
<context>
    <name>UploadFile</name>
    <message>
        <source>“%1”</source>
        <extracomment>Quotation marks around a file name, as the language writes them.</extracomment>
        <translation>„%1“</translation>
    </message>
    <message>
        <source>%1 no longer exists.</source>
        <translation>%1 existiert nicht mehr.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2.</source>
        <translation>%1 konnte nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>%1 is not a regular file.</source>
        <translation>%1 ist keine normale Datei.</translation>
    </message>
    <message>
        <source>This file cannot be sent: its name holds a character no file name can have.</source>
        <translation>Diese Datei kann nicht gesendet werden: Ihr Name enthält ein Zeichen, das in keinem Dateinamen vorkommen kann.</translation>
    </message>
    <message>
        <source>%1 is a folder. Folders cannot be sent; drop the files inside it.</source>
        <translation>%1 ist ein Ordner. Ordner können nicht gesendet werden; legen Sie die darin enthaltenen Dateien ab.</translation>
    </message>
</context>
<context>
    <name>UploadProgressView</name>
    <message>
        <source>Uploads in progress</source>
        <translation>Laufende Uploads</translation>
    </message>
    <message>
        <source>%1% of %2</source>
        <extracomment>An upload&apos;s progress, such as &quot;42% of 3.1 MB&quot;; %1 is the percentage, %2 the file&apos;s size.</extracomment>
        <translation>%1&#xa0;% von %2</translation>
    </message>
    <message>
        <source>Upload progress of %1</source>
        <translation>Upload-Fortschritt von %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancel upload of %1</source>
        <translation>Upload von %1 abbrechen</translation>
    </message>
</context>
</TS>
