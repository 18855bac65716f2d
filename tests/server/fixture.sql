-- The log table as the logging software writes it, with rows the tests know by heart.
-- This text is UTF-8, whatever character set the server would give the connection.
SET NAMES utf8mb4;
CREATE DATABASE ie CHARACTER SET utf8mb4;
USE ie;
CREATE TABLE ielog (
    id   INT AUTO_INCREMENT PRIMARY KEY,
    time DATETIME,
    name VARCHAR(64),
    url  VARCHAR(2048),
    ip   VARCHAR(15),
    mac  VARCHAR(17)
) CHARACTER SET utf8mb4;

INSERT INTO ielog (time, name, url, ip, mac) VALUES
    ('2007-03-15 23:00:00', 'PC-A01', 'http://www.example.com/index.html', '192.168.1.11', '00-11-22-33-44-01'),
    ('2007-03-16 08:15:30', 'PC-A02', 'http://news.example.org/today', '192.168.1.12', '00-11-22-33-44-02'),
    ('2007-03-16 09:00:00', 'PC-B01', 'http://www.example.com/mail', '192.168.1.21', '00-11-22-33-44-03'),
    ('2007-03-17 10:30:00', 'LAB-7', 'https://example.net/search?q=100%25', '192.168.2.7', 'AA-BB-CC-DD-EE-07'),
    ('2007-03-17 12:00:00', 'PC-A01', 'http://www.example.com/about', '192.168.1.11', '00-11-22-33-44-01'),
    ('2007-03-18 14:45:00', NULL, 'http://unnamed.example.org/', NULL, NULL),
    ('2007-03-18 15:00:00', '', '', '', ''),
    ('2007-03-19 00:00:01', '财务-电脑', 'http://例子.example.com/页面', '10.0.0.8', '00-11-22-33-44-08');

-- The reading user the searches log in as, and one with every right for the tests'
-- own set-up (changing rows, sql_mode, killing connections).
CREATE USER 'orv'@'%' IDENTIFIED BY 'navlook-test';
CREATE USER 'orv'@'localhost' IDENTIFIED BY 'navlook-test';
GRANT SELECT ON ie.* TO 'orv'@'%';
GRANT SELECT ON ie.* TO 'orv'@'localhost';
CREATE USER 'navlook_admin'@'%' IDENTIFIED BY 'navlook-admin';
CREATE USER 'navlook_admin'@'localhost' IDENTIFIED BY 'navlook-admin';
GRANT ALL PRIVILEGES ON *.* TO 'navlook_admin'@'%' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'navlook_admin'@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
