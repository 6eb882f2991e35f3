<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Pellora Companion</source>
        <translation>Acerca de Pellora Companion</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
    </message>
    <message>
        <source>Pairs this computer with a network display: cast, touch and send files.</source>
        <translation>Empareja este ordenador con una pantalla de la red: transmitir, usar el táctil y enviar archivos.</translation>
    </message>
    <message>
        <source>© 2026 Pellora. Proprietary software; all rights reserved.</source>
        <translation>© 2026 Pellora. Software propietario; todos los derechos reservados.</translation>
    </message>
    <message>
        <source>The Poppins fonts are © 2020 The Poppins Project Authors, under the SIL Open Font License 1.1.</source>
        <translation>Las fuentes Poppins son © 2020 The Poppins Project Authors, bajo la SIL Open Font License 1.1.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>AddByAddressView</name>
    <message>
        <source>Add by address…</source>
        <translation>Añadir por dirección…</translation>
    </message>
    <message>
        <source>Add by address</source>
        <translation>Añadir por dirección</translation>
    </message>
    <message>
        <source>List a display by its IPv4 address</source>
        <translation>Añadir una pantalla por su dirección IPv4</translation>
    </message>
    <message>
        <source>Display address</source>
        <translation>Dirección de la pantalla</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
    <message>
        <source>Add display</source>
        <translation>Añadir pantalla</translation>
    </message>
</context>
<context>
    <name>ConnectionCheck</name>
    <message>
        <source>avahi-daemon is running, so displays that announce themselves can be found.</source>
        <translation>avahi-daemon está en marcha, así que se pueden encontrar las pantallas que se anuncian.</translation>
    </message>
    <message>
        <source>avahi-daemon is not running, so no display can be found on the network. Start it with: sudo systemctl enable --now avahi-daemon</source>
        <translation>avahi-daemon no está en marcha, así que no se puede encontrar ninguna pantalla en la red. Inícielo con: sudo systemctl enable --now avahi-daemon</translation>
    </message>
    <message>
        <source>The control port could not be tried.</source>
        <translation>No se pudo probar el puerto de control.</translation>
    </message>
    <message>
        <source>The display at %1 takes connections on its control port (%2).</source>
        <translation>La pantalla en %1 acepta conexiones en su puerto de control (%2).</translation>
    </message>
    <message>
        <source>The display at %1 refused a connection on its control port (%2): it may be starting, or its casting service has stopped. Restart the display and try again.</source>
        <translation>La pantalla en %1 rechazó una conexión en su puerto de control (%2): puede que se esté iniciando o que su servicio de transmisión se haya detenido. Reinicie la pantalla e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The display at %1 did not answer on its control port (%2) within %3 seconds. Check that it is on and connected to the network.</source>
        <translation>La pantalla en %1 no respondió en su puerto de control (%2) en %3 segundos. Compruebe que esté encendida y conectada a la red.</translation>
    </message>
    <message>
        <source>The display at %1 cannot be reached on its control port (%2): %3. Check that it is on and connected to the network.</source>
        <translation>No se puede llegar a la pantalla en %1 por su puerto de control (%2): %3. Compruebe que esté encendida y conectada a la red.</translation>
    </message>
    <message>
        <source>The firewall (%1) lets the display&apos;s touches in (UDP port %2).</source>
        <translation>El cortafuegos (%1) deja pasar los toques de la pantalla (puerto UDP %2).</translation>
    </message>
    <message>
        <source>The firewall (%1) does not let the display&apos;s touches in (UDP port %2). To let them in, run: %3</source>
        <translation>El cortafuegos (%1) no deja pasar los toques de la pantalla (puerto UDP %2). Para permitirlos, ejecute: %3</translation>
    </message>
    <message>
        <source>The firewall (%1) does not let multicast DNS in (UDP port %2), so displays are not found.</source>
        <translation>El cortafuegos (%1) no deja pasar el DNS multicast (puerto UDP %2), así que no se encuentran pantallas.</translation>
    </message>
    <message>
        <source>To let it in, run: %1</source>
        <translation>Para permitirlo, ejecute: %1</translation>
    </message>
    <message>
        <source>No display is paired. Pick one in the list, or add it by address, to check the way to it.</source>
        <translation>No hay ninguna pantalla emparejada. Elija una en la lista, o añádala por dirección, para comprobar el camino hasta ella.</translation>
    </message>
    <message>
        <source>There is no route from this computer to the display at %1. Connect this computer to the display&apos;s network.</source>
        <translation>No hay ninguna ruta desde este ordenador hasta la pantalla en %1. Conecte este ordenador a la red de la pantalla.</translation>
    </message>
    <message>
        <source>The display at %1 is reached through %2; this computer asks it to send touches to %3.</source>
        <translation>La pantalla en %1 se alcanza a través de %2; este ordenador le pide que envíe los toques a %3.</translation>
    </message>
    <message>
        <source>Multicast DNS works on %1 (%2 answered).</source>
        <translation>El DNS multicast funciona en %1 (respondió %2).</translation>
    </message>
    <message>
        <source>Nothing answered multicast DNS on %1 within %2 seconds. The network or a firewall may block it (as many company and school networks do), or the display is on another subnet. Add the display by address under the list.</source>
        <translation>Nada respondió al DNS multicast en %1 en %2 segundos. Puede que la red o un cortafuegos lo bloquee (como hacen muchas redes de empresas y centros educativos), o que la pantalla esté en otra subred. Añada la pantalla por dirección debajo de la lista.</translation>
    </message>
</context>
<context>
    <name>ConnectionCheckView</name>
    <message>
        <source>Check connection</source>
        <translation>Comprobar conexión</translation>
    </message>
    <message>
        <source>Checks why displays are not found or touches do not arrive</source>
        <translation>Comprueba por qué no se encuentran pantallas o no llegan los toques</translation>
    </message>
    <message>
        <source>Checking the connection…</source>
        <translation>Comprobando la conexión…</translation>
    </message>
    <message>
        <source>Connection check findings</source>
        <translation>Resultados de la comprobación de conexión</translation>
    </message>
    <message>
        <source>OK:</source>
        <translation>Correcto:</translation>
    </message>
    <message>
        <source>Problem:</source>
        <translation>Problema:</translation>
    </message>
    <message>
        <source>Note:</source>
        <translation>Nota:</translation>
    </message>
</context>
<context>
    <name>Dashboard</name>
    <message>
        <source>Dashboard</source>
        <translation>Panel</translation>
    </message>
    <message>
        <source>*No Device Connected</source>
        <extracomment>The dashboard&apos;s status while no display is paired; the asterisk is part of the look.</extracomment>
        <translation>*Ningún dispositivo conectado</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Dispositivos</translation>
    </message>
    <message>
        <source>Devices on your network</source>
        <translation>Dispositivos de su red</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Casting settings</source>
        <translation>Ajustes de transmisión</translation>
    </message>
    <message>
        <source>No display paired yet. Connect to one on your network to cast your screen, use its touch screen and send it files.</source>
        <translation>Todavía no hay ninguna pantalla emparejada. Conéctese a una de su red para transmitir su pantalla, usar su pantalla táctil y enviarle archivos.</translation>
    </message>
    <message>
        <source>Connect a display</source>
        <translation>Conectar una pantalla</translation>
    </message>
    <message>
        <source>Cast screen</source>
        <translation>Transmitir pantalla</translation>
    </message>
    <message>
        <source>Start or stop casting to the paired display</source>
        <translation>Iniciar o detener la transmisión a la pantalla emparejada</translation>
    </message>
    <message>
        <source>File drop area</source>
        <translation>Zona para soltar archivos</translation>
    </message>
    <message>
        <source>Drag and drop a file here to send it to the display</source>
        <translation>Arrastre un archivo aquí para enviarlo a la pantalla</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>Elegir un archivo</translation>
    </message>
    <message>
        <source>or choose a file</source>
        <translation>o elija un archivo</translation>
    </message>
    <message>
        <source>Touch is on</source>
        <translation>Táctil activado</translation>
    </message>
    <message>
        <source>Touches on the display now control this computer.</source>
        <translation>Los toques en la pantalla controlan ahora este ordenador.</translation>
    </message>
    <message>
        <source>Showing this screen over an HDMI cable?</source>
        <translation>¿Muestra esta pantalla por un cable HDMI?</translation>
    </message>
    <message>
        <source>Turn on touch to control this computer from the display.</source>
        <translation>Active el táctil para controlar este ordenador desde la pantalla.</translation>
    </message>
    <message>
        <source>HDMI touch</source>
        <translation>Táctil HDMI</translation>
    </message>
    <message>
        <source>Let the display&apos;s touch screen control this computer</source>
        <translation>Permitir que la pantalla táctil controle este ordenador</translation>
    </message>
    <message>
        <source>Touchback is enabled now.</source>
        <translation>El control táctil está activado.</translation>
    </message>
    <message>
        <source>To mirror the screen, start mirroring to the display with the screen-casting app you use. Or show this screen on the display over an HDMI cable and turn on HDMI touch instead.

NOTE: Make sure the screen calibration is done and this computer and the display are on the same network.</source>
        <translation>Para duplicar la pantalla, inicie la duplicación hacia la pantalla con su aplicación de transmisión. O conecte este ordenador a la pantalla con un cable HDMI y active en su lugar el táctil HDMI.

NOTA: Asegúrese de que la pantalla esté calibrada y de que este ordenador y la pantalla estén en la misma red.</translation>
    </message>
    <message>
        <source>Touchback is disabled now.</source>
        <translation>El control táctil está desactivado.</translation>
    </message>
    <message>
        <source>If screen mirroring is ON and you don&apos;t need it anymore, stop it in the screen-casting app you started it with.</source>
        <translation>Si la duplicación de pantalla está activa y ya no la necesita, deténgala en la aplicación de transmisión con la que la inició.</translation>
    </message>
    <message>
        <source>Paired to %1</source>
        <comment>%1 is the display&apos;s 8-digit identifier</comment>
        <translation>Emparejado con %1</translation>
    </message>
    <message>
        <source>Touches from the display will not reach this computer: the firewall (%1) does not let them in (UDP port %2). To let them in, run: %3</source>
        <translation>Los toques de la pantalla no llegarán a este ordenador: el cortafuegos (%1) no los deja pasar (puerto UDP %2). Para permitirlos, ejecute: %3</translation>
    </message>
    <message>
        <source>No touches have arrived from the display yet. If you have touched its screen, a firewall on this computer or the network may be dropping them (UDP port %1): open the device list and press Check connection.</source>
        <translation>Todavía no ha llegado ningún toque de la pantalla. Si ya la ha tocado, puede que un cortafuegos de este ordenador o de la red los esté descartando (puerto UDP %1): abra la lista de dispositivos y pulse «Comprobar conexión».</translation>
    </message>
    <message>
        <source>Touch is blocked</source>
        <translation>Táctil bloqueado</translation>
    </message>
    <message>
        <source>About Pellora Companion</source>
        <translation>Acerca de Pellora Companion</translation>
    </message>
    <message>
        <source>Paired again with “%1”, the display you used last. Touch stays off until you turn it on.</source>
        <translation>Emparejado de nuevo con «%1», la pantalla que usó la última vez. El táctil sigue desactivado hasta que lo active.</translation>
    </message>
</context>
<context>
    <name>DeviceAddress</name>
    <message>
        <source>an unspecified address</source>
        <translation>una dirección sin especificar</translation>
    </message>
    <message>
        <source>a loopback address</source>
        <translation>una dirección de bucle local</translation>
    </message>
    <message>
        <source>a multicast address</source>
        <translation>una dirección de multidifusión</translation>
    </message>
    <message>
        <source>the broadcast address</source>
        <translation>la dirección de difusión</translation>
    </message>
    <message>
        <source>a reserved address</source>
        <translation>una dirección reservada</translation>
    </message>
    <message>
        <source>this computer&apos;s own address</source>
        <translation>la dirección de este ordenador</translation>
    </message>
</context>
<context>
    <name>DeviceCatalogue</name>
    <message>
        <source>Not an IPv4 address such as 192.168.1.10</source>
        <translation>No es una dirección IPv4 como 192.168.1.10</translation>
    </message>
    <message>
        <source>%1 is %2, not a device&apos;s</source>
        <extracomment>%1 is an IPv4 address, %2 what kind of address it is (such as &quot;a loopback address&quot;).</extracomment>
        <translation>%1 es %2, no la de un dispositivo</translation>
    </message>
    <message>
        <source>%1 is listed already</source>
        <translation>%1 ya está en la lista</translation>
    </message>
</context>
<context>
    <name>DeviceListPanel</name>
    <message>
        <source>Homepage</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Dispositivos</translation>
    </message>
    <message>
        <source>Select a device to pair with</source>
        <translation>Elija un dispositivo para emparejar</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message>
        <source>Network discovery is unavailable: avahi-daemon must be running. Start it with: sudo systemctl enable --now avahi-daemon</source>
        <translation>La detección en red no está disponible: avahi-daemon debe estar en marcha. Inícielo con: sudo systemctl enable --now avahi-daemon</translation>
    </message>
    <message>
        <source>Forget this display</source>
        <translation>Olvidar esta pantalla</translation>
    </message>
    <message>
        <source>No displays found yet</source>
        <translation>Aún no se han encontrado pantallas</translation>
    </message>
    <message>
        <source>Displays on this network show up here as they turn on. Not yours? Use “Add by address…” below.</source>
        <translation>Las pantallas de esta red aparecen aquí al encenderse. ¿No está la suya? Use «Añadir por dirección…» abajo.</translation>
    </message>
</context>
<context>
    <name>DeviceRow</name>
    <message>
        <source>Not connected</source>
        <translation>No conectado</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Conectado</translation>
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
        <translation>Zona para soltar archivos</translation>
    </message>
    <message>
        <source>Paste Error</source>
        <translation>Error al pegar</translation>
    </message>
    <message>
        <source>Sorry, but the past operation failed</source>
        <translation>Lo sentimos, no se pudo pegar.</translation>
    </message>
    <message>
        <source>Holding Shift would move the file away from its folder. Drop it without Shift to send a copy.</source>
        <translation>Mantener Mayús movería el archivo fuera de su carpeta. Suéltelo sin Mayús para enviar una copia.</translation>
    </message>
    <message>
        <source>Only files can be sent. Drop a picture, video or document file here.</source>
        <translation>Solo se pueden enviar archivos. Suelte aquí un archivo de imagen, vídeo o documento.</translation>
    </message>
    <message>
        <source>Pictures and links from a web page cannot be sent this way. Save the file, then drop it here.</source>
        <translation>Las imágenes y enlaces de una página web no se pueden enviar así. Guarde el archivo y suéltelo aquí.</translation>
    </message>
</context>
<context>
    <name>FileIntakeController</name>
    <message>
        <source>An upload is in progress. Quit anyway?</source>
        <translation>Hay una subida en curso. ¿Salir de todos modos?</translation>
    </message>
    <message>
        <source>Quitting now stops it before the display has the whole file.</source>
        <translation>Si sale ahora, se detendrá antes de que la pantalla reciba todo el archivo.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Keep Uploading</source>
        <translation>Seguir subiendo</translation>
    </message>
    <message>
        <source>“%1” was sent to the display.</source>
        <translation>«%1» se envió a la pantalla.</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Cannot upload</source>
        <translation>No se puede subir</translation>
    </message>
    <message>
        <source>File upload feature is not available for your device.</source>
        <translation>La subida de archivos no está disponible para su dispositivo.</translation>
    </message>
    <message>
        <source>Choose a file to upload</source>
        <translation>Elegir un archivo para subir</translation>
    </message>
    <message>
        <source>“%1” is not a supported file type. Supported types: %2.</source>
        <translation>«%1» no es de un tipo admitido. Tipos admitidos: %2.</translation>
    </message>
    <message>
        <source>No device is paired, so “%1” was not sent.</source>
        <translation>No hay ningún dispositivo emparejado, así que «%1» no se envió.</translation>
    </message>
    <message>
        <source>Upload finished</source>
        <translation>Subida terminada</translation>
    </message>
    <message>
        <source>Only the first %1 of the %2 files dropped are sent. Drop the others in smaller groups.</source>
        <translation>Solo se envían los primeros %1 de los %2 archivos soltados. Suelte los demás en grupos más pequeños.</translation>
    </message>
    <message>
        <source>This item cannot be sent: its address does not name a file on this computer, or holds a character that no file name can have.</source>
        <translation>Este elemento no se puede enviar: su dirección no corresponde a ningún archivo de este ordenador o contiene un carácter que ningún nombre de archivo puede tener.</translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation>Error en la subida</translation>
    </message>
    <message>
        <source>Supported files</source>
        <translation>Archivos compatibles</translation>
    </message>
</context>
<context>
    <name>HeartbeatMonitor</name>
    <message>
        <source>Device busy</source>
        <translation>Dispositivo ocupado</translation>
    </message>
    <message>
        <source>Device is currently busy. Please try again.</source>
        <translation>El dispositivo está ocupado en este momento. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Network error</source>
        <translation>Error de red</translation>
    </message>
    <message>
        <source>Touchback is disabled. Please check your network connection and then retry.</source>
        <translation>El control táctil está desactivado. Compruebe su conexión de red y vuelva a intentarlo.</translation>
    </message>
</context>
<context>
    <name>PortalMouseEventSink</name>
    <message>
        <source>there is no desktop session bus to ask for remote control.</source>
        <translation>no hay bus de sesión del escritorio al que pedir el control remoto.</translation>
    </message>
    <message>
        <source>this desktop offers no remote control of the pointer.</source>
        <translation>este escritorio no ofrece control remoto del puntero.</translation>
    </message>
    <message>
        <source>the desktop&apos;s remote control failed to start. Turn touch off and on again to try once more.</source>
        <translation>el control remoto del escritorio no se pudo iniciar. Desactive y vuelva a activar el táctil para intentarlo de nuevo.</translation>
    </message>
    <message>
        <source>the desktop refused remote control of the pointer.</source>
        <translation>el escritorio rechazó el control remoto del puntero.</translation>
    </message>
    <message>
        <source>the desktop refused to share a screen for touch.</source>
        <translation>el escritorio se negó a compartir una pantalla para el táctil.</translation>
    </message>
    <message>
        <source>remote control was not allowed. Turn touch off and on again to be asked once more.</source>
        <translation>no se permitió el control remoto. Desactive y vuelva a activar el táctil para que se le pregunte de nuevo.</translation>
    </message>
    <message>
        <source>remote control was allowed without the pointer. Turn touch off and on again and allow remote interaction.</source>
        <translation>se permitió el control remoto sin el puntero. Desactive y vuelva a activar el táctil y permita la interacción remota.</translation>
    </message>
    <message>
        <source>the desktop shared no screen for touch.</source>
        <translation>el escritorio no compartió ninguna pantalla para el táctil.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: %1</source>
        <extracomment>%1 is one of the reasons in this context, which start in lower case.</extracomment>
        <translation>Los toques no llegan al escritorio: %1</translation>
    </message>
    <message>
        <source>the desktop ended remote control. Turn touch off and on again to allow it once more.</source>
        <translation>el escritorio terminó el control remoto. Desactive y vuelva a activar el táctil para permitirlo de nuevo.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: the screen shared for remote control is not the touch screen. Under &quot;Touch screen&quot; in the settings, pick the monitor you shared, or quit the app and share this one when asked.</source>
        <translation>Los toques no llegan al escritorio: la pantalla compartida para el control remoto no es la pantalla táctil. En «Pantalla táctil», en los ajustes, elija el monitor que compartió, o cierre la aplicación y comparta este cuando se le pida.</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Cast settings</source>
        <translation>Ajustes de transmisión</translation>
    </message>
    <message>
        <source>Frame rate (fps)</source>
        <translation>Fotogramas (fps)</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>Fotogramas por segundo</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolución</translation>
    </message>
    <message>
        <source>Touch screen</source>
        <translation>Pantalla táctil</translation>
    </message>
    <message>
        <source>The monitor that the display&apos;s touches land on</source>
        <translation>El monitor al que llegan los toques de la pantalla</translation>
    </message>
    <message>
        <source>%1 (primary)</source>
        <comment>%1 is a monitor&apos;s name, such as HDMI-1</comment>
        <translation>%1 (principal)</translation>
    </message>
</context>
<context>
    <name>SplashScreen</name>
    <message>
        <source>Welcome</source>
        <translation>Bienvenida</translation>
    </message>
    <message>
        <source>Your computer, on the big screen</source>
        <translation>Su ordenador, en la pantalla grande</translation>
    </message>
</context>
<context>
    <name>TouchReach</name>
    <message>
        <source>Touches cannot reach the desktop: this Wayland desktop lets no other program move the pointer. Log in to an X11 session (such as &quot;GNOME on Xorg&quot;), or use GNOME, KDE Plasma or sway.</source>
        <translation>Los toques no llegan al escritorio: este escritorio Wayland no deja que otro programa mueva el puntero. Inicie una sesión X11 (como «GNOME on Xorg») o use GNOME, KDE Plasma o sway.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: no X11 or Wayland display lets this program move the pointer. Start Pellora Companion from a desktop session.</source>
        <translation>Los toques no llegan al escritorio: ninguna pantalla X11 o Wayland deja que este programa mueva el puntero. Inicie Pellora Companion desde una sesión de escritorio.</translation>
    </message>
    <message>
        <source>Touches cannot reach this computer: another program is using the touch port (UDP %1). Quit that program, then turn touch off and on again.</source>
        <translation>Los toques no llegan a este ordenador: otro programa usa el puerto táctil (UDP %1). Cierre ese programa y desactive y vuelva a activar el táctil.</translation>
    </message>
    <message>
        <source>Touch cannot reach the desktop: the connection to the Wayland compositor was lost. Quit Pellora Companion and start it again.</source>
        <translation>Los toques no llegan al escritorio: se perdió la conexión con el compositor de Wayland. Cierre Pellora Companion y vuelva a iniciarlo.</translation>
    </message>
</context>
<context>
    <name>UploadDataToHost</name>
    <message>
        <source>“%1” could not be read while it was being sent.</source>
        <translation>«%1» no se pudo leer mientras se enviaba.</translation>
    </message>
    <message>
        <source>Server error while uploading. Please try again.</source>
        <translation>Error del servidor al subir. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>File Upload failed.</source>
        <translation>La subida del archivo falló.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display refused the connection.</source>
        <translation>«%1» no llegó a la pantalla: la pantalla rechazó la conexión.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display cannot be reached on the network.</source>
        <translation>«%1» no llegó a la pantalla: la pantalla no es accesible en la red.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display stopped answering.</source>
        <translation>«%1» no llegó a la pantalla: la pantalla dejó de responder.</translation>
    </message>
    <message>
        <source>The display did not confirm “%1”: the connection was cut off before its answer.</source>
        <translation>La pantalla no confirmó «%1»: la conexión se cortó antes de su respuesta.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the connection was cut off before the display had all of it.</source>
        <translation>«%1» no llegó a la pantalla: la conexión se cortó antes de que la pantalla recibiera todo el archivo.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the connection failed.</source>
        <translation>«%1» no llegó a la pantalla: la conexión falló.</translation>
    </message>
    <message>
        <source>“%1” changed while it was being sent, so the display did not get it as it is. Send it again.</source>
        <translation>«%1» cambió mientras se enviaba, así que la pantalla no lo recibió tal como está ahora. Vuelva a enviarlo.</translation>
    </message>
    <message>
        <source>The display did not get all of “%1”: it answered before the whole file was sent.</source>
        <translation>La pantalla no recibió «%1» por completo: respondió antes de que se enviara todo el archivo.</translation>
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
        <translation>%1 ya no existe.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2.</source>
        <translation>%1 no se pudo leer: %2.</translation>
    </message>
    <message>
        <source>%1 is not a regular file.</source>
        <translation>%1 no es un archivo normal.</translation>
    </message>
    <message>
        <source>This file cannot be sent: its name holds a character no file name can have.</source>
        <translation>Este archivo no se puede enviar: su nombre contiene un carácter que ningún nombre de archivo puede tener.</translation>
    </message>
    <message>
        <source>%1 is a folder. Folders cannot be sent; drop the files inside it.</source>
        <translation>%1 es una carpeta. Las carpetas no se pueden enviar; suelte los archivos que contiene.</translation>
    </message>
</context>
<context>
    <name>UploadProgressView</name>
    <message>
        <source>Uploads in progress</source>
        <translation>Subidas en curso</translation>
    </message>
    <message>
        <source>%1% of %2</source>
        <extracomment>An upload&apos;s progress, such as &quot;42% of 3.1 MB&quot;; %1 is the percentage, %2 the file&apos;s size.</extracomment>
        <translation>%1&#xa0;% de %2</translation>
    </message>
    <message>
        <source>Upload progress of %1</source>
        <translation>Progreso de la subida de %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Cancel upload of %1</source>
        <translation>Cancelar la subida de %1</translation>
    </message>
</context>
</TS>
