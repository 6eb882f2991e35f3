<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Pellora Companion</source>
        <translation>À propos de Pellora Companion</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Pairs this computer with a network display: cast, touch and send files.</source>
        <translation>Associe cet ordinateur à un écran du réseau : diffusion, tactile et envoi de fichiers.</translation>
    </message>
    <message>
        <source>© 2026 Pellora. Proprietary software; all rights reserved.</source>
        <translation>© 2026 Pellora. Logiciel propriétaire ; tous droits réservés.</translation>
    </message>
    <message>
        <source>The Poppins fonts are © 2020 The Poppins Project Authors, under the SIL Open Font License 1.1.</source>
        <translation>Les polices Poppins sont © 2020 The Poppins Project Authors, sous licence SIL Open Font License 1.1.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>AddByAddressView</name>
    <message>
        <source>Add by address…</source>
        <translation>Ajouter par adresse…</translation>
    </message>
    <message>
        <source>Add by address</source>
        <translation>Ajouter par adresse</translation>
    </message>
    <message>
        <source>List a display by its IPv4 address</source>
        <translation>Ajouter un écran par son adresse IPv4</translation>
    </message>
    <message>
        <source>Display address</source>
        <translation>Adresse de l’écran</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Add display</source>
        <translation>Ajouter l’écran</translation>
    </message>
</context>
<context>
    <name>ConnectionCheck</name>
    <message>
        <source>avahi-daemon is running, so displays that announce themselves can be found.</source>
        <translation>avahi-daemon est lancé&#xa0;: les écrans qui s’annoncent peuvent être trouvés.</translation>
    </message>
    <message>
        <source>avahi-daemon is not running, so no display can be found on the network. Start it with: sudo systemctl enable --now avahi-daemon</source>
        <translation>avahi-daemon n’est pas lancé&#xa0;: aucun écran ne peut être trouvé sur le réseau. Lancez-le avec&#xa0;: sudo systemctl enable --now avahi-daemon</translation>
    </message>
    <message>
        <source>The control port could not be tried.</source>
        <translation>Le port de contrôle n’a pas pu être testé.</translation>
    </message>
    <message>
        <source>The display at %1 takes connections on its control port (%2).</source>
        <translation>L’écran à l’adresse %1 accepte les connexions sur son port de contrôle (%2).</translation>
    </message>
    <message>
        <source>The display at %1 refused a connection on its control port (%2): it may be starting, or its casting service has stopped. Restart the display and try again.</source>
        <translation>L’écran à l’adresse %1 a refusé une connexion sur son port de contrôle (%2)&#xa0;: il est peut-être en train de démarrer, ou son service de diffusion s’est arrêté. Redémarrez l’écran et réessayez.</translation>
    </message>
    <message>
        <source>The display at %1 did not answer on its control port (%2) within %3 seconds. Check that it is on and connected to the network.</source>
        <translation>L’écran à l’adresse %1 n’a pas répondu sur son port de contrôle (%2) dans les %3&#xa0;secondes. Vérifiez qu’il est allumé et connecté au réseau.</translation>
    </message>
    <message>
        <source>The display at %1 cannot be reached on its control port (%2): %3. Check that it is on and connected to the network.</source>
        <translation>L’écran à l’adresse %1 est injoignable sur son port de contrôle (%2)&#xa0;: %3. Vérifiez qu’il est allumé et connecté au réseau.</translation>
    </message>
    <message>
        <source>The firewall (%1) lets the display&apos;s touches in (UDP port %2).</source>
        <translation>Le pare-feu (%1) laisse passer les touchers de l’écran (port UDP %2).</translation>
    </message>
    <message>
        <source>The firewall (%1) does not let the display&apos;s touches in (UDP port %2). To let them in, run: %3</source>
        <translation>Le pare-feu (%1) bloque les touchers de l’écran (port UDP %2). Pour les laisser passer, exécutez&#xa0;: %3</translation>
    </message>
    <message>
        <source>The firewall (%1) does not let multicast DNS in (UDP port %2), so displays are not found.</source>
        <translation>Le pare-feu (%1) bloque le DNS multicast (port UDP %2)&#xa0;: les écrans ne peuvent donc pas être trouvés.</translation>
    </message>
    <message>
        <source>To let it in, run: %1</source>
        <translation>Pour le laisser passer, exécutez&#xa0;: %1</translation>
    </message>
    <message>
        <source>No display is paired. Pick one in the list, or add it by address, to check the way to it.</source>
        <translation>Aucun écran n’est associé. Choisissez-en un dans la liste, ou ajoutez-le par adresse, pour vérifier le chemin jusqu’à lui.</translation>
    </message>
    <message>
        <source>There is no route from this computer to the display at %1. Connect this computer to the display&apos;s network.</source>
        <translation>Aucune route ne mène de cet ordinateur à l’écran à l’adresse %1. Connectez cet ordinateur au réseau de l’écran.</translation>
    </message>
    <message>
        <source>The display at %1 is reached through %2; this computer asks it to send touches to %3.</source>
        <translation>L’écran à l’adresse %1 est joint via %2&#xa0;; cet ordinateur lui demande d’envoyer les touchers à %3.</translation>
    </message>
    <message>
        <source>Multicast DNS works on %1 (%2 answered).</source>
        <translation>Le DNS multicast fonctionne sur %1 (%2 a répondu).</translation>
    </message>
    <message>
        <source>Nothing answered multicast DNS on %1 within %2 seconds. The network or a firewall may block it (as many company and school networks do), or the display is on another subnet. Add the display by address under the list.</source>
        <translation>Rien n’a répondu au DNS multicast sur %1 dans les %2&#xa0;secondes. Le réseau ou un pare-feu le bloque peut-être (comme de nombreux réseaux d’entreprise et d’école), ou l’écran est sur un autre sous-réseau. Ajoutez l’écran par adresse sous la liste.</translation>
    </message>
</context>
<context>
    <name>ConnectionCheckView</name>
    <message>
        <source>Check connection</source>
        <translation>Vérifier la connexion</translation>
    </message>
    <message>
        <source>Checks why displays are not found or touches do not arrive</source>
        <translation>Vérifie pourquoi les écrans ne sont pas trouvés ou les touchers n’arrivent pas</translation>
    </message>
    <message>
        <source>Checking the connection…</source>
        <translation>Vérification de la connexion…</translation>
    </message>
    <message>
        <source>Connection check findings</source>
        <translation>Résultats de la vérification de la connexion</translation>
    </message>
    <message>
        <source>OK:</source>
        <translation>OK&#xa0;:</translation>
    </message>
    <message>
        <source>Problem:</source>
        <translation>Problème&#xa0;:</translation>
    </message>
    <message>
        <source>Note:</source>
        <translation>Remarque&#xa0;:</translation>
    </message>
</context>
<context>
    <name>Dashboard</name>
    <message>
        <source>Dashboard</source>
        <translation>Tableau de bord</translation>
    </message>
    <message>
        <source>*No Device Connected</source>
        <extracomment>The dashboard&apos;s status while no display is paired; the asterisk is part of the look.</extracomment>
        <translation>*Aucun appareil connecté</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Appareils</translation>
    </message>
    <message>
        <source>Devices on your network</source>
        <translation>Appareils sur votre réseau</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Casting settings</source>
        <translation>Réglages de diffusion</translation>
    </message>
    <message>
        <source>No display paired yet. Connect to one on your network to cast your screen, use its touch screen and send it files.</source>
        <translation>Aucun écran associé pour l’instant. Connectez-vous à un écran de votre réseau pour y diffuser votre écran, utiliser son écran tactile et lui envoyer des fichiers.</translation>
    </message>
    <message>
        <source>Connect a display</source>
        <translation>Connecter un écran</translation>
    </message>
    <message>
        <source>Cast screen</source>
        <translation>Diffuser l’écran</translation>
    </message>
    <message>
        <source>Start or stop casting to the paired display</source>
        <translation>Démarrer ou arrêter la diffusion vers l’écran associé</translation>
    </message>
    <message>
        <source>File drop area</source>
        <translation>Zone de dépôt de fichiers</translation>
    </message>
    <message>
        <source>Drag and drop a file here to send it to the display</source>
        <translation>Glissez un fichier ici pour l’envoyer à l’écran</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>Choisir un fichier</translation>
    </message>
    <message>
        <source>or choose a file</source>
        <translation>ou choisissez un fichier</translation>
    </message>
    <message>
        <source>Touch is on</source>
        <translation>Tactile activé</translation>
    </message>
    <message>
        <source>Touches on the display now control this computer.</source>
        <translation>Les touchers sur l’écran pilotent maintenant cet ordinateur.</translation>
    </message>
    <message>
        <source>Showing this screen over an HDMI cable?</source>
        <translation>Cet ordinateur est relié par un câble HDMI&#xa0;?</translation>
    </message>
    <message>
        <source>Turn on touch to control this computer from the display.</source>
        <translation>Activez le tactile pour piloter cet ordinateur depuis l’écran.</translation>
    </message>
    <message>
        <source>HDMI touch</source>
        <translation>Tactile HDMI</translation>
    </message>
    <message>
        <source>Let the display&apos;s touch screen control this computer</source>
        <translation>Laisser la dalle tactile de l’écran piloter cet ordinateur</translation>
    </message>
    <message>
        <source>Touchback is enabled now.</source>
        <translation>Le retour tactile est activé.</translation>
    </message>
    <message>
        <source>To mirror the screen, start mirroring to the display with the screen-casting app you use. Or show this screen on the display over an HDMI cable and turn on HDMI touch instead.

NOTE: Make sure the screen calibration is done and this computer and the display are on the same network.</source>
        <translation>Pour dupliquer l’écran, lancez la recopie vers l’écran avec votre application de diffusion. Ou reliez cet ordinateur à l’écran par un câble HDMI et activez plutôt le tactile HDMI.

REMARQUE&#xa0;: vérifiez que l’écran est étalonné et que cet ordinateur et l’écran sont sur le même réseau.</translation>
    </message>
    <message>
        <source>Touchback is disabled now.</source>
        <translation>Le retour tactile est désactivé.</translation>
    </message>
    <message>
        <source>If screen mirroring is ON and you don&apos;t need it anymore, stop it in the screen-casting app you started it with.</source>
        <translation>Si la recopie d’écran est active et que vous n’en avez plus besoin, arrêtez-la dans l’application de diffusion qui l’a lancée.</translation>
    </message>
    <message>
        <source>Paired to %1</source>
        <comment>%1 is the display&apos;s 8-digit identifier</comment>
        <translation>Associé à %1</translation>
    </message>
    <message>
        <source>Touches from the display will not reach this computer: the firewall (%1) does not let them in (UDP port %2). To let them in, run: %3</source>
        <translation>Les touchers de l’écran n’atteindront pas cet ordinateur&#xa0;: le pare-feu (%1) les bloque (port UDP %2). Pour les laisser passer, exécutez&#xa0;: %3</translation>
    </message>
    <message>
        <source>No touches have arrived from the display yet. If you have touched its screen, a firewall on this computer or the network may be dropping them (UDP port %1): open the device list and press Check connection.</source>
        <translation>Aucun toucher n’est encore arrivé de l’écran. Si vous avez touché sa dalle tactile, un pare-feu sur cet ordinateur ou sur le réseau les rejette peut-être (port UDP %1)&#xa0;: ouvrez la liste des appareils et cliquez sur «&#xa0;Vérifier la connexion&#xa0;».</translation>
    </message>
    <message>
        <source>Touch is blocked</source>
        <translation>Tactile bloqué</translation>
    </message>
    <message>
        <source>About Pellora Companion</source>
        <translation>À propos de Pellora Companion</translation>
    </message>
    <message>
        <source>Paired again with “%1”, the display you used last. Touch stays off until you turn it on.</source>
        <translation>De nouveau associé à « %1 », l’écran utilisé la dernière fois. Le tactile reste désactivé jusqu’à ce que vous l’activiez.</translation>
    </message>
</context>
<context>
    <name>DeviceAddress</name>
    <message>
        <source>an unspecified address</source>
        <translation>une adresse non spécifiée</translation>
    </message>
    <message>
        <source>a loopback address</source>
        <translation>une adresse de bouclage</translation>
    </message>
    <message>
        <source>a multicast address</source>
        <translation>une adresse de multidiffusion</translation>
    </message>
    <message>
        <source>the broadcast address</source>
        <translation>l’adresse de diffusion générale</translation>
    </message>
    <message>
        <source>a reserved address</source>
        <translation>une adresse réservée</translation>
    </message>
    <message>
        <source>this computer&apos;s own address</source>
        <translation>l’adresse de cet ordinateur</translation>
    </message>
</context>
<context>
    <name>DeviceCatalogue</name>
    <message>
        <source>Not an IPv4 address such as 192.168.1.10</source>
        <translation>Pas une adresse IPv4 comme 192.168.1.10</translation>
    </message>
    <message>
        <source>%1 is %2, not a device&apos;s</source>
        <extracomment>%1 is an IPv4 address, %2 what kind of address it is (such as &quot;a loopback address&quot;).</extracomment>
        <translation>%1 est %2, pas celle d’un appareil</translation>
    </message>
    <message>
        <source>%1 is listed already</source>
        <translation>%1 figure déjà dans la liste</translation>
    </message>
</context>
<context>
    <name>DeviceListPanel</name>
    <message>
        <source>Homepage</source>
        <translation>Accueil</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Appareils</translation>
    </message>
    <message>
        <source>Select a device to pair with</source>
        <translation>Choisissez un appareil à associer</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Déconnecter</translation>
    </message>
    <message>
        <source>Network discovery is unavailable: avahi-daemon must be running. Start it with: sudo systemctl enable --now avahi-daemon</source>
        <translation>La découverte réseau est indisponible&#xa0;: avahi-daemon doit être lancé. Lancez-le avec&#xa0;: sudo systemctl enable --now avahi-daemon</translation>
    </message>
    <message>
        <source>Forget this display</source>
        <translation>Oublier cet écran</translation>
    </message>
    <message>
        <source>No displays found yet</source>
        <translation>Aucun écran trouvé pour l’instant</translation>
    </message>
    <message>
        <source>Displays on this network show up here as they turn on. Not yours? Use “Add by address…” below.</source>
        <translation>Les écrans de ce réseau apparaissent ici dès qu’ils s’allument. Le vôtre n’y est pas ? Utilisez « Ajouter par adresse… » ci-dessous.</translation>
    </message>
</context>
<context>
    <name>DeviceRow</name>
    <message>
        <source>Not connected</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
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
        <translation>Zone de dépôt de fichiers</translation>
    </message>
    <message>
        <source>Paste Error</source>
        <translation>Erreur de collage</translation>
    </message>
    <message>
        <source>Sorry, but the past operation failed</source>
        <translation>Désolé, le collage a échoué.</translation>
    </message>
    <message>
        <source>Holding Shift would move the file away from its folder. Drop it without Shift to send a copy.</source>
        <translation>Maintenir Maj déplacerait le fichier hors de son dossier. Déposez-le sans Maj pour envoyer une copie.</translation>
    </message>
    <message>
        <source>Only files can be sent. Drop a picture, video or document file here.</source>
        <translation>Seuls des fichiers peuvent être envoyés. Déposez ici un fichier image, vidéo ou document.</translation>
    </message>
    <message>
        <source>Pictures and links from a web page cannot be sent this way. Save the file, then drop it here.</source>
        <translation>Les images et liens d’une page web ne peuvent pas être envoyés ainsi. Enregistrez le fichier, puis déposez-le ici.</translation>
    </message>
</context>
<context>
    <name>FileIntakeController</name>
    <message>
        <source>An upload is in progress. Quit anyway?</source>
        <translation>Un envoi est en cours. Quitter quand même&#xa0;?</translation>
    </message>
    <message>
        <source>Quitting now stops it before the display has the whole file.</source>
        <translation>Quitter maintenant l’arrête avant que l’écran ait reçu tout le fichier.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Keep Uploading</source>
        <translation>Continuer l’envoi</translation>
    </message>
    <message>
        <source>“%1” was sent to the display.</source>
        <translation>«&#xa0;%1&#xa0;» a été envoyé à l’écran.</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Échec</translation>
    </message>
    <message>
        <source>Cannot upload</source>
        <translation>Envoi impossible</translation>
    </message>
    <message>
        <source>File upload feature is not available for your device.</source>
        <translation>L’envoi de fichiers n’est pas disponible pour votre appareil.</translation>
    </message>
    <message>
        <source>Choose a file to upload</source>
        <translation>Choisir un fichier à envoyer</translation>
    </message>
    <message>
        <source>“%1” is not a supported file type. Supported types: %2.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas d’un type pris en charge. Types pris en charge&#xa0;: %2.</translation>
    </message>
    <message>
        <source>No device is paired, so “%1” was not sent.</source>
        <translation>Aucun appareil n’est associé&#xa0;: «&#xa0;%1&#xa0;» n’a pas été envoyé.</translation>
    </message>
    <message>
        <source>Upload finished</source>
        <translation>Envoi terminé</translation>
    </message>
    <message>
        <source>Only the first %1 of the %2 files dropped are sent. Drop the others in smaller groups.</source>
        <translation>Seuls les %1 premiers fichiers sur les %2 déposés sont envoyés. Déposez les autres par petits groupes.</translation>
    </message>
    <message>
        <source>This item cannot be sent: its address does not name a file on this computer, or holds a character that no file name can have.</source>
        <translation>Cet élément ne peut pas être envoyé&#xa0;: son adresse ne désigne aucun fichier sur cet ordinateur, ou contient un caractère qu’aucun nom de fichier ne peut comporter.</translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation>Échec de l’envoi</translation>
    </message>
    <message>
        <source>Supported files</source>
        <translation>Fichiers pris en charge</translation>
    </message>
</context>
<context>
    <name>HeartbeatMonitor</name>
    <message>
        <source>Device busy</source>
        <translation>Appareil occupé</translation>
    </message>
    <message>
        <source>Device is currently busy. Please try again.</source>
        <translation>L’appareil est occupé pour le moment. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>Network error</source>
        <translation>Erreur réseau</translation>
    </message>
    <message>
        <source>Touchback is disabled. Please check your network connection and then retry.</source>
        <translation>Le retour tactile est désactivé. Vérifiez votre connexion réseau, puis réessayez.</translation>
    </message>
</context>
<context>
    <name>PortalMouseEventSink</name>
    <message>
        <source>there is no desktop session bus to ask for remote control.</source>
        <translation>aucun bus de session du bureau ne permet de demander la commande à distance.</translation>
    </message>
    <message>
        <source>this desktop offers no remote control of the pointer.</source>
        <translation>ce bureau n’offre pas de commande à distance du pointeur.</translation>
    </message>
    <message>
        <source>the desktop&apos;s remote control failed to start. Turn touch off and on again to try once more.</source>
        <translation>la commande à distance du bureau n’a pas démarré. Désactivez puis réactivez le tactile pour réessayer.</translation>
    </message>
    <message>
        <source>the desktop refused remote control of the pointer.</source>
        <translation>le bureau a refusé la commande à distance du pointeur.</translation>
    </message>
    <message>
        <source>the desktop refused to share a screen for touch.</source>
        <translation>le bureau a refusé de partager un écran pour le tactile.</translation>
    </message>
    <message>
        <source>remote control was not allowed. Turn touch off and on again to be asked once more.</source>
        <translation>la commande à distance n’a pas été autorisée. Désactivez puis réactivez le tactile pour que la question soit reposée.</translation>
    </message>
    <message>
        <source>remote control was allowed without the pointer. Turn touch off and on again and allow remote interaction.</source>
        <translation>la commande à distance a été autorisée sans le pointeur. Désactivez puis réactivez le tactile et autorisez l’interaction à distance.</translation>
    </message>
    <message>
        <source>the desktop shared no screen for touch.</source>
        <translation>le bureau n’a partagé aucun écran pour le tactile.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: %1</source>
        <extracomment>%1 is one of the reasons in this context, which start in lower case.</extracomment>
        <translation>Les touchers n’atteignent pas le bureau&#xa0;: %1</translation>
    </message>
    <message>
        <source>the desktop ended remote control. Turn touch off and on again to allow it once more.</source>
        <translation>le bureau a mis fin à la commande à distance. Désactivez puis réactivez le tactile pour l’autoriser à nouveau.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: the screen shared for remote control is not the touch screen. Under &quot;Touch screen&quot; in the settings, pick the monitor you shared, or quit the app and share this one when asked.</source>
        <translation>Les touchers n’atteignent pas le bureau&#xa0;: l’écran partagé pour le contrôle à distance n’est pas l’écran tactile. Sous «&#xa0;Écran tactile&#xa0;» dans les réglages, choisissez le moniteur partagé, ou quittez l’application et partagez celui-ci quand cela vous est demandé.</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Cast settings</source>
        <translation>Réglages de diffusion</translation>
    </message>
    <message>
        <source>Frame rate (fps)</source>
        <translation>Fréquence (i/s)</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>Fréquence d’images</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <source>Touch screen</source>
        <translation>Écran tactile</translation>
    </message>
    <message>
        <source>The monitor that the display&apos;s touches land on</source>
        <translation>Le moniteur où arrivent les touchers de l’écran</translation>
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
        <translation>Bienvenue</translation>
    </message>
    <message>
        <source>Your computer, on the big screen</source>
        <translation>Votre ordinateur, sur grand écran</translation>
    </message>
</context>
<context>
    <name>TouchReach</name>
    <message>
        <source>Touches cannot reach the desktop: this Wayland desktop lets no other program move the pointer. Log in to an X11 session (such as &quot;GNOME on Xorg&quot;), or use GNOME, KDE Plasma or sway.</source>
        <translation>Les touchers n’atteignent pas le bureau&#xa0;: ce bureau Wayland ne laisse aucun autre programme déplacer le pointeur. Ouvrez une session X11 (comme «&#xa0;GNOME on Xorg&#xa0;»), ou utilisez GNOME, KDE Plasma ou sway.</translation>
    </message>
    <message>
        <source>Touches cannot reach the desktop: no X11 or Wayland display lets this program move the pointer. Start Pellora Companion from a desktop session.</source>
        <translation>Les touchers n’atteignent pas le bureau&#xa0;: aucun affichage X11 ou Wayland ne laisse ce programme déplacer le pointeur. Lancez Pellora Companion depuis une session de bureau.</translation>
    </message>
    <message>
        <source>Touches cannot reach this computer: another program is using the touch port (UDP %1). Quit that program, then turn touch off and on again.</source>
        <translation>Les touchers n’atteignent pas cet ordinateur&#xa0;: un autre programme utilise le port tactile (UDP %1). Quittez ce programme, puis désactivez et réactivez le tactile.</translation>
    </message>
    <message>
        <source>Touch cannot reach the desktop: the connection to the Wayland compositor was lost. Quit Pellora Companion and start it again.</source>
        <translation>Les touchers n’atteignent pas le bureau&#xa0;: la connexion au compositeur Wayland a été perdue. Quittez Pellora Companion et relancez-le.</translation>
    </message>
</context>
<context>
    <name>UploadDataToHost</name>
    <message>
        <source>“%1” could not be read while it was being sent.</source>
        <translation>«&#xa0;%1&#xa0;» n’a pas pu être lu pendant son envoi.</translation>
    </message>
    <message>
        <source>Server error while uploading. Please try again.</source>
        <translation>Erreur du serveur pendant l’envoi. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>File Upload failed.</source>
        <translation>L’envoi du fichier a échoué.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display refused the connection.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas parvenu à l’écran&#xa0;: l’écran a refusé la connexion.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display cannot be reached on the network.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas parvenu à l’écran&#xa0;: l’écran est injoignable sur le réseau.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the display stopped answering.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas parvenu à l’écran&#xa0;: l’écran a cessé de répondre.</translation>
    </message>
    <message>
        <source>The display did not confirm “%1”: the connection was cut off before its answer.</source>
        <translation>L’écran n’a pas confirmé «&#xa0;%1&#xa0;»&#xa0;: la connexion a été coupée avant sa réponse.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the connection was cut off before the display had all of it.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas parvenu à l’écran&#xa0;: la connexion a été coupée avant que l’écran ait reçu tout le fichier.</translation>
    </message>
    <message>
        <source>“%1” did not reach the display: the connection failed.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas parvenu à l’écran&#xa0;: la connexion a échoué.</translation>
    </message>
    <message>
        <source>“%1” changed while it was being sent, so the display did not get it as it is. Send it again.</source>
        <translation>«&#xa0;%1&#xa0;» a changé pendant son envoi&#xa0;: l’écran ne l’a donc pas reçu dans son état actuel. Renvoyez-le.</translation>
    </message>
    <message>
        <source>The display did not get all of “%1”: it answered before the whole file was sent.</source>
        <translation>L’écran n’a pas reçu «&#xa0;%1&#xa0;» en entier&#xa0;: il a répondu avant l’envoi complet du fichier.</translation>
    </message>
</context>
<context>
    <name>UploadFile</name>
    <message>
        <source>“%1”</source>
        <extracomment>Quotation marks around a file name, as the language writes them.</extracomment>
        <translation>«&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>%1 no longer exists.</source>
        <translation>%1 n’existe plus.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2.</source>
        <translation>%1 n’a pas pu être lu&#xa0;: %2.</translation>
    </message>
    <message>
        <source>%1 is not a regular file.</source>
        <translation>%1 n’est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>This file cannot be sent: its name holds a character no file name can have.</source>
        <translation>Ce fichier ne peut pas être envoyé&#xa0;: son nom contient un caractère qu’aucun nom de fichier ne peut comporter.</translation>
    </message>
    <message>
        <source>%1 is a folder. Folders cannot be sent; drop the files inside it.</source>
        <translation>%1 est un dossier. Les dossiers ne peuvent pas être envoyés&#xa0;; déposez les fichiers qu’il contient.</translation>
    </message>
</context>
<context>
    <name>UploadProgressView</name>
    <message>
        <source>Uploads in progress</source>
        <translation>Envois en cours</translation>
    </message>
    <message>
        <source>%1% of %2</source>
        <extracomment>An upload&apos;s progress, such as &quot;42% of 3.1 MB&quot;; %1 is the percentage, %2 the file&apos;s size.</extracomment>
        <translation>%1&#xa0;% de %2</translation>
    </message>
    <message>
        <source>Upload progress of %1</source>
        <translation>Progression de l’envoi de %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Cancel upload of %1</source>
        <translation>Annuler l’envoi de %1</translation>
    </message>
</context>
</TS>
